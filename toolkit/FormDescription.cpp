/*
 * Turns the text of a description into a tree of objects in one pass over its lines.
 * ParseFormDescription cuts out each line and hands it to a LineReader, which takes words, signs
 * and values from it by moving a position forward. Objects still waiting for their "end" sit on a
 * stack; a finished one moves into its parent's children, or becomes the result when the stack
 * runs empty. Any malformed line throws with its number, so a caller never receives half a tree.
 */
#include "toolkit/FormDescription.h"

#include <cstddef>
#include <set>

namespace setup::forms {
namespace {

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. A caption that is not
// valid UTF-8 would turn into replacement characters on screen without anyone noticing.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t length;
        std::uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // Lead bytes C0 and C1 could start only overlong forms, so the range begins at C2. Its
            // smallest result is C2 80, which gives 0x80, and two-byte forms therefore need no
            // check of the code point below.
            length = 2, cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3, cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4, cp = b & 0x07u;
        } else {
            return false;
        }
        // Compares what is left with the length, so the loop below never reads past the end of a
        // string cut off inside a character.
        if (s.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (t & 0x3Fu);
        }
        // The lead byte alone cannot rule these out. E0 80 80 gives 0, below 0x800 and so
        // overlong; ED A0 80 gives 0xD800, a surrogate.
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// One line, read left to right.
class LineReader {
public:
    // The line is held as a view and the source name as a reference, so both must outlive the
    // reader.
    LineReader(std::string_view line, const std::string& source, int number)
        : s_(line), source_(source), number_(number) {}

    [[noreturn]] void Fail(const std::string& what) const { throw EFormDescriptionError(source_, number_, what); }

    void SkipBlanks() {
        while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    }
    bool AtEnd() {
        SkipBlanks();
        return pos_ == s_.size();
    }
    // Moves past the character on a match. On a mismatch only the blanks before it are consumed,
    // so another form can still be tried at the same place.
    bool Accept(char c) {
        SkipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void Expect(char c, const char* what) {
        if (!Accept(c)) Fail(std::string("expected ") + what);
    }
    // Returns NUL at the end of the line. That cannot be confused with text, because
    // ParseFormDescription refuses lines holding a NUL before it makes a reader.
    char Peek() {
        SkipBlanks();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }
    std::string Identifier(const char* what) {
        SkipBlanks();
        if (pos_ == s_.size() || !IsIdentStart(s_[pos_])) Fail(std::string("expected ") + what);
        const std::size_t start = pos_;
        while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
        return std::string(s_.substr(start, pos_ - start));
    }
    // Identifiers joined by "." without blanks: Font.Height.
    std::string DottedName() {
        std::string name = Identifier("a property name");
        while (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            // Tested here because Identifier skips blanks first and would otherwise accept "Font.
            // Height".
            if (pos_ == s_.size() || !IsIdentStart(s_[pos_])) Fail("expected a name after '.'");
            name += '.';
            name += Identifier("a name after '.'");
        }
        return name;
    }
    // The first character decides the kind, and only the field belonging to that kind is filled.
    // Peek has already skipped the blanks, so QuotedString and Integer can rely on the position
    // being at that character.
    Value ParseValue() {
        Value v;
        const char c = Peek();
        if (c == '\'') {
            v.kind = Value::Kind::String;
            v.text = QuotedString();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            v.kind = Value::Kind::Integer;
            v.integer = Integer();
        } else if (c == '[') {
            v.kind = Value::Kind::Set;
            ++pos_;
            // The empty set is settled here. Once inside the loop an identifier must follow each
            // comma, so "[fsBold,]" is refused.
            if (!Accept(']')) {
                do {
                    v.items.push_back(Identifier("an identifier in the set"));
                } while (Accept(','));
                Expect(']', "']' closing the set");
            }
        } else if (IsIdentStart(c)) {
            v.kind = Value::Kind::Identifier;
            v.text = Identifier("a value");
        } else {
            Fail("expected a value");
        }
        return v;
    }

private:
    std::string QuotedString() {
        ++pos_;  // opening quote
        std::string text;
        for (;;) {
            if (pos_ == s_.size()) Fail("unterminated string");
            const char c = s_[pos_++];
            if (c == '\'') {
                // A quote followed by another stands for one quote and the string goes on; a
                // single one ends it. So 'it''s' reads as it's, and '''' reads as one quote.
                if (pos_ < s_.size() && s_[pos_] == '\'') {
                    text += '\'';
                    ++pos_;
                } else {
                    break;
                }
            } else {
                text += c;
            }
        }
        if (!IsValidUtf8(text)) Fail("string is not valid UTF-8");
        return text;
    }
    std::int32_t Integer() {
        bool negative = false;
        if (s_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        if (pos_ == s_.size() || s_[pos_] < '0' || s_[pos_] > '9') Fail("expected digits");
        std::int64_t magnitude = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            magnitude = magnitude * 10 + (s_[pos_++] - '0');
            // Checked at each digit, so a long run of digits cannot overflow the 64-bit value. The
            // limit is one above the largest positive number to let -2147483648 through; the same
            // digits without the sign are refused after the loop.
            if (magnitude > 2147483648LL) Fail("integer out of range");
        }
        // Without this, "12px" would be read as 12 and the error would come later, as text after
        // the value.
        if (pos_ < s_.size() && IsIdentChar(s_[pos_])) Fail("unexpected character after a number");
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (value > 2147483647LL) Fail("integer out of range");
        return static_cast<std::int32_t>(value);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    const std::string& source_;
    int number_;
};

// An object whose "end" has not been read, with the names already used in it. Properties and
// children have separate sets, so a property and a child may share a name. The sets are dropped
// when the object closes.
struct Open {
    ObjectDesc object;
    std::set<std::string> propertyNames;
    std::set<std::string> childNames;
};

}  // namespace

ObjectDesc ParseFormDescription(std::string_view text, const std::string& source) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    std::vector<Open> stack;  // open objects, innermost last
    bool haveTop = false;
    ObjectDesc top;
    int number = 0;
    std::size_t start = 0;
    // The comparison includes the size itself, so text ending in a newline yields one last empty
    // line, which is skipped. The step past the end of the final line then stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\0') != std::string_view::npos) throw EFormDescriptionError(source, number, "NUL character");

        LineReader r(line, source, number);
        if (r.AtEnd() || r.Peek() == '#') continue;

        // "object" and "end" are recognised as whole words only; a dotted name such as "end.x" is
        // taken as a property.
        const std::string word = r.DottedName();
        if (word == "object") {
            if (haveTop && stack.empty()) r.Fail("text after the end of the form");
            // Compared before the new object is pushed: with 15 open the sixteenth is accepted,
            // with 16 open the next is refused.
            if (static_cast<int>(stack.size()) >= kMaxDepth) r.Fail("objects nested too deeply");
            Open o;
            o.object.line = number;
            o.object.name = r.Identifier("an object name");
            r.Expect(':', "':' after the object name");
            o.object.className = r.Identifier("a class name");
            if (!r.AtEnd()) r.Fail("unexpected text after the class name");
            // The name is recorded while the top of the stack is still the parent. After the push
            // below, the top would be the new object itself.
            if (!stack.empty() && !stack.back().childNames.insert(o.object.name).second)
                r.Fail("object '" + o.object.name + "' appears twice");
            stack.push_back(std::move(o));
        } else if (word == "end") {
            if (!r.AtEnd()) r.Fail("unexpected text after 'end'");
            if (stack.empty()) r.Fail("'end' without an open object");
            // Moved out before the pop destroys the entry; after the pop, the top of the stack is
            // the parent that receives it.
            ObjectDesc done = std::move(stack.back().object);
            stack.pop_back();
            if (stack.empty()) {
                top = std::move(done);
                haveTop = true;
            } else {
                stack.back().object.children.push_back(std::move(done));
            }
        } else {
            if (stack.empty()) r.Fail(haveTop ? "text after the end of the form" : "expected 'object'");
            Property p;
            p.name = word;
            p.line = number;
            r.Expect('=', "'=' after the property name");
            p.value = r.ParseValue();
            if (!r.AtEnd()) r.Fail("unexpected text after the value");
            // The name is copied into the set before the property is moved away on the next line,
            // which would leave its name unspecified.
            if (!stack.back().propertyNames.insert(p.name).second) r.Fail("property '" + p.name + "' appears twice");
            stack.back().object.properties.push_back(std::move(p));
        }
    }
    // Reports the line where the innermost unclosed object began, which is more use than the last
    // line of the text.
    if (!stack.empty())
        throw EFormDescriptionError(source, stack.back().object.line,
                                    "object '" + stack.back().object.name + "' has no 'end'");
    if (!haveTop) throw EFormDescriptionError(source, number, "no object");
    return top;
}

}  // namespace setup::forms
