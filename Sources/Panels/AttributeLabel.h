// AttributeLabel.h: AttributeLabel, the display label of an attribute name ("FieldOfView" shows as
// "Field Of View"), and CachedAttributeLabel, the same kept per name for the panels' frames.
#pragma once

#include <string>

namespace Plastivox {

// Puts a space after every word of the name (a run of capitals, or an optional capital and lower
// case letters, ending before a capital or a word boundary), then drops the space that follows
// the last word. Text outside words is kept as it is, so "Color2" stays "Color2".
std::string AttributeLabel(const std::string& name);

// The label of the name, computed once per name: the editor asks for every row in every frame
// and the regular expression is far slower than a lookup. GUI thread only.
const std::string& CachedAttributeLabel(const std::string& name);

}  // namespace Plastivox
