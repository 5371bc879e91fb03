#include "Panels/AttributeLabel.h"

#include <unordered_map>

namespace Plastivox {

namespace {

bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Lower(char c) { return c >= 'a' && c <= 'z'; }
bool WordChar(char c) { return Upper(c) || Lower(c) || (c >= '0' && c <= '9') || c == '_'; }

// Whether a word may end before position `end`: a capital follows, or a word boundary (the word
// itself ends with a letter, so a boundary is the end of the text or a character that is no
// word character).
bool WordMayEnd(const std::string& text, std::size_t end) {
    return end == text.size() || Upper(text[end]) || !WordChar(text[end]);
}

// The length of the word starting at `start`, 0 when none starts there. A word is a run of
// capitals, or an optional capital and a run of lower-case letters, that ends before a capital or
// a word boundary; the first form is tried first, longest first, as a regular-expression search
// for "([A-Z]+|[A-Z]?[a-z]+)(?=[A-Z]|\b)" would.
std::size_t WordAt(const std::string& text, std::size_t start) {
    std::size_t capitals = 0;
    while (start + capitals < text.size() && Upper(text[start + capitals])) ++capitals;
    for (std::size_t length = capitals; length > 0; --length)
        if (WordMayEnd(text, start + length)) return length;
    const std::size_t lowerStart = start + (capitals > 0 ? 1 : 0);
    std::size_t lower = 0;
    while (lowerStart + lower < text.size() && Lower(text[lowerStart + lower])) ++lower;
    // A shorter lower-case run would end before a lower-case letter, where no word may end.
    if (lower > 0 && WordMayEnd(text, lowerStart + lower)) return lowerStart + lower - start;
    return 0;
}

}  // namespace

std::string AttributeLabel(const std::string& name) {
    // Each word gets a trailing space; only the space after the last word is removed. When the
    // name does not end with a word ("Color2") its last character is kept.
    std::string result;
    result.reserve(name.size() + 8);
    bool endsWithAddedSpace = false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = WordAt(name, i);
        if (length == 0) {
            result.push_back(name[i++]);
            endsWithAddedSpace = false;
            continue;
        }
        result.append(name, i, length);
        result.push_back(' ');
        i += length;
        endsWithAddedSpace = true;
    }
    if (endsWithAddedSpace) result.pop_back();
    return result;
}

const std::string& CachedAttributeLabel(const std::string& name) {
    static std::unordered_map<std::string, std::string> cache;
    auto found = cache.find(name);
    if (found == cache.end()) found = cache.emplace(name, AttributeLabel(name)).first;
    return found->second;
}

}  // namespace Plastivox
