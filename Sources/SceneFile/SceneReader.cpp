/*
 * Splits the whole text into tokens once, in the constructor, and then serves reads by moving one
 * position over that fixed list. A value read compares the token at the position with its key and
 * leaves the position alone on a mismatch. FindBlock jumps through a table made on the first
 * search for a key and pushes the block it enters; EndBlock pops it and moves past its closing
 * brace. The tables hold token indices, so they stay valid only while the token list is unchanged.
 */
#include "SceneFile/SceneReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Plastivox {

namespace {

constexpr bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Eight bytes at a time: true when one of them may be a separator (every separator is below
// 0x21; bytes of 0x80 and up never match).
inline bool MayHoldSpace(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    // Subtracting 0x21 sets the top bit of a byte below 0x21: a space gives 0x20 - 0x21 = 0xFF,
    // while 'A' gives 0x41 - 0x21 = 0x20. Masking with ~word drops bytes that had the top bit
    // already. Other control bytes match too, so a hit only hands the rest of the token to the
    // bytewise loop.
    return ((word - ones * 0x21) & ~word & (ones * 0x80)) != 0;
}

}  // namespace

SceneReader::SceneReader(std::string text) : mData{std::move(text)} {
    const char* data = mData.data();
    const std::size_t size = mData.size();
    std::uint32_t line = 1;
    std::vector<std::uint32_t> open;
    std::size_t i = 0;
    while (i < size) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (IsSpace(c)) {
            // Only a line feed advances the count, so a carriage return and line feed pair counts
            // as one line.
            if (c == '\n') ++line;
            ++i;
            continue;
        }
        const std::size_t begin = i;
        // Long tokens (encoded arrays) are scanned a word at a time.
        while (i + 8 <= size) {
            std::uint64_t word;
            // Copied rather than read through a cast pointer, because a token can start at any
            // alignment.
            std::memcpy(&word, data + i, 8);
            if (MayHoldSpace(word)) break;
            i += 8;
        }
        while (i < size && !IsSpace(static_cast<unsigned char>(data[i]))) ++i;
        Token token;
        token.Offset = begin;
        // Capped at the largest 32-bit value, so that a huge token does not wrap to a small
        // length.
        token.Length = static_cast<std::uint32_t>(std::min<std::size_t>(i - begin, kNone));
        token.Line = line;
        const auto index = static_cast<std::uint32_t>(mTokens.size());
        // Quotes mean nothing here: a brace standing alone inside a quoted text would count as a
        // block brace, which is why texts are cleaned when they are saved. In "A { B { } }" the
        // braces at 1 and 3 get the matches 5 and 4. A "}" with nothing open stays an ordinary
        // token.
        if (token.Length == 1 && data[begin] == '{') {
            open.push_back(index);
        } else if (token.Length == 1 && data[begin] == '}' && !open.empty()) {
            mTokens[open.back()].Match = index;
            open.pop_back();
        }
        mTokens.push_back(token);
    }
    // Unclosed blocks reach to the end.
    for (const std::uint32_t index : open) mTokens[index].Match = static_cast<std::uint32_t>(mTokens.size());
}

std::optional<std::string_view> SceneReader::PeekToken() const {
    if (AtEnd()) return std::nullopt;
    return mText(mPosition);
}

const std::vector<std::uint32_t>& SceneReader::mNextBlocks(std::string_view key) {
    const auto found = mBlockIndex.find(std::string{key});
    if (found != mBlockIndex.end()) return found->second;
    // From the back: a block head is found where it stands; a "{" passes over its block to what
    // follows its "}"; any other token (a "}" included) passes on to the next one.
    const std::size_t n = mTokens.size();
    // The extra last entry stays kNone, so next[t + 1] for the last token and next[Match + 1] for
    // a final "}" remain in range.
    std::vector<std::uint32_t> next(n + 1, kNone);
    for (std::size_t t = n; t-- > 0;) {
        // Entries depend on later ones, hence the backward walk. For key B in "A { B { } } B { }",
        // next[0] is 6, since the "{" at 1 passes over its block, while next[2] is 2: the inner B
        // is found only from inside A.
        if (t + 1 < n && mText(t) == key && mIsBrace(t + 1, '{')) next[t] = static_cast<std::uint32_t>(t);
        else if (mIsBrace(t, '{')) next[t] = mTokens[t].Match >= n ? kNone : next[mTokens[t].Match + 1];
        else next[t] = next[t + 1];
    }
    // References to elements of an unordered_map survive rehashing, so the result stays valid when
    // tables for other keys are added.
    return mBlockIndex.emplace(std::string{key}, std::move(next)).first->second;
}

bool SceneReader::FindBlock(std::string_view key) {
    if (AtEnd()) return false;
    const std::uint32_t head = mNextBlocks(key)[mPosition];
    if (head == kNone) return false;
    // The table only holds heads with a "{" right after the key, so head + 1 is the brace and head
    // + 2 the first token inside.
    mPosition = head + 2;
    mBlockNames.emplace_back(key);
    mOpenBraces.push_back(head + 1);
    return true;
}

void SceneReader::EndBlock() {
    // Inside a block entered by FindBlock: to after its own closing brace, nested blocks and
    // unread entries included, so that damage inside one block stays there.
    if (!mOpenBraces.empty()) {
        const std::uint32_t close = mTokens[mOpenBraces.back()].Match;
        // An unclosed block has the token count as its match, hence the min. The max keeps the
        // position from going back when a search left the block: in "A { } B { }", entering A,
        // then B, and ending both gives 6, not 3.
        mPosition = std::max<std::size_t>(mPosition, std::min<std::size_t>(close + std::size_t{1}, mTokens.size()));
        mOpenBraces.pop_back();
        mBlockNames.pop_back();
        return;
    }
    std::size_t t = mPosition;
    while (t < mTokens.size() && !mIsBrace(t, '}')) ++t;
    if (t >= mTokens.size()) return;
    mPosition = t + 1;
}

std::size_t SceneReader::mNextLine(std::size_t index) const {
    const std::uint32_t line = mTokens[index].Line;
    std::size_t t = index + 1;
    while (t < mTokens.size() && mTokens[t].Line == line) ++t;
    return t;
}

std::optional<std::string> SceneReader::ReadString(std::string_view key) {
    if (AtEnd() || mText(mPosition) != key) return std::nullopt;
    const Token& token = mTokens[mPosition];
    // The text is cut from the raw bytes after the key, not from tokens, so inner spaces survive
    // unchanged.
    const std::size_t begin = token.Offset + token.Length;
    std::size_t end = mData.find('\n', begin);
    if (end == std::string::npos) end = mData.size();
    if (end > begin && mData[end - 1] == '\r') --end;
    // Moved before the length check, so a line that is too short is consumed as well.
    mPosition = mNextLine(mPosition);
    if (end - begin < 3) return std::nullopt;
    // For a line Name "Box" the six bytes after the key give substr(2, 3), which is Box. The
    // skipped bytes are not checked to be a space and quotes.
    return mData.substr(begin + 2, end - begin - 3);
}

std::optional<std::int32_t> SceneReader::ParseInteger(std::string_view token) {
    const char* first = token.data();
    const char* last = first + token.size();
    // from_chars takes no leading plus, so one is skipped. "+-5" keeps its plus and reads as 0
    // instead of -5.
    if (first != last && *first == '+' && first + 1 != last && *(first + 1) != '-') ++first;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) return std::nullopt;
    if (error != std::errc{}) return 0;  // no digits
    // Characters after the digits are ignored: "12abc" gives 12.
    return value;
}

float SceneReader::ParseFloat(std::string_view token) {
    const char* first = token.data();
    const char* last = first + token.size();
    if (first != last && *first == '+' && first + 1 != last && *(first + 1) != '-') ++first;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc{}) return value;
    if (error != std::errc::result_out_of_range) return 0.0f;
    // Beyond the float range: infinity or zero with the sign, as a decimal conversion rounds.
    const bool negative = *first == '-';
    double wide = 0.0;
    const auto [wideEnd, wideError] = std::from_chars(first, last, wide);
    // A value such as 1e40 or 1e-50 fits a double, and narrowing it then gives infinity or zero.
    if (wideError == std::errc{}) return static_cast<float>(wide);
    bool large = true;
    const std::string_view digits{first, static_cast<std::size_t>(end - first)};
    // Beyond double as well, the spelling decides: 1e400 is large and 1e-400 is zero. Without an
    // exponent, the number is large when a nonzero digit stands before the point.
    if (const std::size_t e = digits.find_first_of("eE"); e != std::string_view::npos)
        large = e + 1 < digits.size() && digits[e + 1] != '-';
    else
        large = digits.find_first_of("123456789") < digits.find('.');
    const float magnitude = large ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -magnitude : magnitude;
}

bool SceneReader::ReadInts(std::string_view key, std::int32_t& value) {
    if (AtEnd() || mText(mPosition) != key) return false;
    const std::size_t number = mPosition + 1;
    // The key is consumed but the brace is not, so the block structure stays intact for the next
    // read.
    if (number >= mTokens.size() || mIsBrace(number, '{') || mIsBrace(number, '}')) {
        mPosition = number;
        return false;
    }
    // The number is consumed before it is parsed, so one out of range is passed over too, with
    // value left untouched.
    mPosition = number + 1;
    const std::optional<std::int32_t> parsed = ParseInteger(mText(number));
    if (!parsed) return false;
    value = *parsed;
    return true;
}

bool SceneReader::ReadFloats(std::string_view key, float* values, int count) {
    if (AtEnd() || mText(mPosition) != key) return false;
    ++mPosition;
    // Holds four numbers, so count must lie between 0 and 4. Collecting here first keeps values
    // untouched when a later number is missing, though the tokens read so far stay consumed.
    float read[4] = {};
    for (int i = 0; i != count; ++i) {
        if (AtEnd() || mIsBrace(mPosition, '{') || mIsBrace(mPosition, '}')) return false;
        read[i] = ParseFloat(mText(mPosition++));
    }
    for (int i = 0; i != count; ++i) values[i] = read[i];
    return true;
}

std::uint32_t SceneReader::Line() const {
    if (!AtEnd()) return mTokens[mPosition].Line;
    return mTokens.empty() ? 1 : mTokens.back().Line;
}

int SceneReader::ParseInterpolation(std::string_view name) {
    if (name == "Linear") return 1;
    if (name == "Stepped") return 2;
    return 0;
}

}  // namespace Plastivox
