// SceneReader.h: SceneReader, the token reader of scene files: the whole text indexed once into
// whitespace-separated tokens with their lines and matched braces, and the block and value-line
// reads that the loader is built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Plastivox {

// Tokens are maximal runs of bytes other than space, tab, line feed, vertical tab, form feed and
// carriage return; braces count only as the whole tokens "{" and "}". A block is a key token
// followed by "{", closed by the matching "}".
//
// Every read that does not find its key gives the token back, and no number read consumes a
// brace, so a missing line costs only that line. Searches for a block do not stop at the end of
// the current block: like the format's readers they go on through the rest of the file, skipping
// nested blocks whole. Each search takes constant time: the next block of a key from every
// position is computed once per key.
class SceneReader {
public:
    explicit SceneReader(std::string text);

    // The next token, not consumed; nullopt at the end.
    std::optional<std::string_view> PeekToken() const;
    // Enters the next block with this key reachable from here; false (position unchanged) when
    // there is none.
    bool FindBlock(std::string_view key);
    // Leaves the innermost block entered by FindBlock: the position moves to after its matching
    // "}" (or stays, when the reads went further). Outside any entered block, consumes tokens up
    // to and including the next "}"; nothing when there is none.
    void EndBlock();

    // A line of the key, a space and a quoted text: the text between the first two characters
    // after the key and the last one of the line (a carriage return before the line feed is not
    // part of the line). A key with fewer than three characters after it on its line is a failed
    // read that consumes the line.
    std::optional<std::string> ReadString(std::string_view key);
    // The key and one decimal integer (a non-number reads as 0). False when the key differs, when
    // no number follows before a brace or the end, or when the number is beyond 32 bits.
    bool ReadInts(std::string_view key, std::int32_t& value);
    // The key and count floats (shortest-form decimals, "inf" and "nan" with their signs; a
    // non-number reads as 0). False when the key differs or fewer numbers follow before a brace
    // or the end; nothing is written then.
    bool ReadFloats(std::string_view key, float* values, int count);

    // The line (from 1) of the next token, or of the last line at the end.
    std::uint32_t Line() const;
    bool AtEnd() const { return mPosition >= mTokens.size(); }
    std::size_t TokenCount() const { return mTokens.size(); }
    std::size_t OpenBlocks() const { return mBlockNames.size(); }

    // "Smooth" 0, "Linear" 1, "Stepped" 2, anything else 0.
    static int ParseInterpolation(std::string_view name);
    // The number forms of ReadInts and ReadFloats for one token.
    static std::optional<std::int32_t> ParseInteger(std::string_view token);
    static float ParseFloat(std::string_view token);

private:
    struct Token {
        std::uint64_t Offset = 0;
        std::uint32_t Length = 0;
        std::uint32_t Line = 0;
        // For "{": the index of its matching "}", or the token count when it has none.
        std::uint32_t Match = 0;
    };
    static constexpr std::uint32_t kNone = ~std::uint32_t{0};

    std::string_view mText(std::size_t index) const {
        return {mData.data() + mTokens[index].Offset, mTokens[index].Length};
    }
    bool mIsBrace(std::size_t index, char brace) const {
        return mTokens[index].Length == 1 && mData[mTokens[index].Offset] == brace;
    }
    const std::vector<std::uint32_t>& mNextBlocks(std::string_view key);
    // The index of the first token after the line of the token at index.
    std::size_t mNextLine(std::size_t index) const;

    std::string mData;
    std::vector<Token> mTokens;
    std::size_t mPosition = 0;
    std::vector<std::string> mBlockNames;
    std::vector<std::uint32_t> mOpenBraces;  // the "{" of each entered block
    // key -> for every position, the index of the key token of the next block found from there.
    std::unordered_map<std::string, std::vector<std::uint32_t>> mBlockIndex;
};

}  // namespace Plastivox
