// SphereVolume.h: a volume item built from one child, the built-in icosphere, for the volume
// tests that need a real fog volume to draw or write.
#pragma once

#include "Items/MeshItem.h"
#include "Items/Registry.h"
#include "Items/VolumetricItem.h"

namespace Plastivox::VolumeTest {

inline VolumetricItem* AddSphereVolume() {
    auto* volume = new VolumetricItem(Registry::SceneRoot, "Volume");
    Registry::AddItem(volume, false);
    auto* mesh = new MeshItem(Registry::SceneRoot, "Sphere");
    Registry::AddItem(mesh, false);
    TFile file = mesh->Attributes().Get(MeshItem::ObjectKey).Get<File>();
    file.Path = "/IcoSphere";
    mesh->Attributes().Get(MeshItem::ObjectKey).Set<File>(file);
    Registry::ProcessChanges();
    Registry::Reparent(mesh, volume);
    Registry::ProcessChanges();
    return volume;
}

}  // namespace Plastivox::VolumeTest
