/*
 * Writes a FormSpec as the bytes of a form image. EncodeFormImage hands an ImageWriter to
 * FormFields, and each call appends to out_, which starts out holding the magic. Since the reader
 * walks the same FormFields, both sides agree on the order of the fields.
 */
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/FormError.h"
#include "toolkit/FormImage.h"
#include "toolkit/FormImageLayout.h"

namespace setup::forms {
namespace {

class ImageWriter {
public:
    explicit ImageWriter(const std::string& source) : source_(source) {}

    void Text(const std::string& text) {
        // The length counts UTF-8 bytes, not characters, and goes before the text.
        Count(text.size(), "a string");
        out_ += text;
    }
    void Number(int value) { Unsigned(static_cast<std::uint32_t>(value), 4); }
    // The reader of the description has kept the value in range already.
    void Number(int value, int, int) { Number(value); }
    template <class T>
    void Byte(T value, unsigned) {
        Unsigned(static_cast<std::uint32_t>(value), 1);
    }
    void Flag(bool value) { Unsigned(value ? 1 : 0, 1); }
    template <class T, class Field>
    void Optional(const std::optional<T>& value, Field field) {
        // An absent value still costs its one presence byte.
        Flag(value.has_value());
        if (value) field(*value);
    }
    template <class T, class Fields>
    void List(const std::vector<T>& list, Fields fields) {
        Count(list.size(), "a list of controls");
        for (const T& element : list) fields(*this, element);
    }

    // Moves the buffer out, so it must be the last call on the writer.
    std::string Take() { return std::move(out_); }

private:
    void Unsigned(std::uint32_t value, std::size_t n) {
        // Lowest byte first: 300 in two bytes is 2C 01.
        for (std::size_t i = 0; i < n; ++i, value >>= 8) out_ += static_cast<char>(value & 0xFF);
    }
    void Count(std::size_t n, const char* what) {
        // 65535 still fits the 16-bit field; 65536 throws, where a plain cast would have stored 0.
        if (n > 0xFFFF)
            throw EFormDescriptionError(source_, EFormDescriptionError::kNoLine, {what, " too long for a form image"});
        Unsigned(static_cast<std::uint32_t>(n), 2);
    }

    const std::string& source_;
    std::string out_ = std::string(kFormImageMagic);
};

}  // namespace

std::string EncodeFormImage(const FormSpec& form, const std::string& source) {
    ImageWriter out(source);
    FormFields(out, form);
    return out.Take();
}

}  // namespace setup::forms
