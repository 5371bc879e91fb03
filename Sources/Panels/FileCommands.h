// FileCommands.h: FileCommands, the commands of the menu and the command panel that go through a
// file dialog: each queues its dialog with a callback that holds item ids, never pointers, and
// runs the matching file action on the chosen path.
#pragma once

#include <cstdint>

namespace Plastivox {

class AppWindow;
class MeshItem;
class VertexMorphEffect;
class VolumetricItem;

class FileCommands {
public:
    static void ImportObj();
    // Only when the layer's stack exists and is bound to a mesh; otherwise nothing.
    static void ImportObjAsMorph(VertexMorphEffect& layer);
    static void ImportImage();
    // Into the stack of the item first selected now, when the file has been chosen.
    static void ImportMddAsEffect();
    static void ExportObj(MeshItem& mesh);
    static void ExportObjSequence(MeshItem& mesh);
    static void ExportMdd(MeshItem& mesh);
    // The scene is replaced after the frame; a file that can't be read keeps the current scene.
    static void OpenScene(AppWindow& window);
    static void SaveSceneAs();
    static void ImportVdb();
    static void ExportVdb(VolumetricItem& volume);
    static void ExportVdbSequence(VolumetricItem& volume);

    // The buttons and menu entries of the commands above.
    static void OpenButton(AppWindow& window);
    static void SaveAsButton();
    static void PbrButton();
    static void ImportVdbButton(const char* label);
    static void ExportVdbButtons(const char* label, const char* sequenceLabel);
    static void VolumeButtons();
    static void OpenMenuItem(AppWindow& window, const char* label);
    static void SaveAsMenuItem(const char* label);
    static void ExportVdbMenuItems(const char* label, const char* sequenceLabel);
};

}  // namespace Plastivox
