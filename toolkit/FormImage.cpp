/*
 * Turns the bytes of a form image back into a FormSpec. DecodeFormImage checks the magic, then
 * lets FormFields drive an ImageReader, whose calls each take their bytes from the front of rest_,
 * so the order of the fields is the format. Whatever does not fit ends in Fail, and End refuses
 * bytes left over. ImageMeasure walks the same fields only to count bytes, which lets the reader
 * bound a list's count before allocating.
 */
#include "toolkit/FormImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/FormError.h"
#include "toolkit/FormImageLayout.h"

namespace setup::forms {
namespace {

// The bytes a walk of the fields takes.
class ImageMeasure {
public:
    std::size_t size = 0;

    void Text(const std::string& text) { size += 2 + text.size(); }
    void Number(int) { size += 4; }
    void Number(int, int, int) { size += 4; }
    template <class T>
    void Byte(T, unsigned) {
        size += 1;
    }
    void Flag(bool) { size += 1; }
    template <class T, class Field>
    void Optional(const std::optional<T>& value, Field field) {
        size += 1;
        if (value) field(*value);
    }
    template <class T, class Fields>
    void List(const std::vector<T>& list, Fields fields) {
        size += 2;
        for (const T& element : list) fields(*this, element);
    }
};

class ImageReader {
public:
    ImageReader(std::string_view image, const std::string& source) : rest_(image), source_(source) {}

    [[noreturn]] void Fail() const {
        throw EFormDescriptionError(source_, EFormDescriptionError::kNoLine, {"not a form image"});
    }

    std::string_view Bytes(std::size_t n) {
        // Checked before substr, which would quietly shorten the view; a length read from the
        // image may exceed what is left.
        if (rest_.size() < n) Fail();
        const std::string_view bytes = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return bytes;
    }
    void End() const {
        if (!rest_.empty()) Fail();
    }

    void Text(std::string& text) { text = std::string(Bytes(Unsigned(2))); }
    // The 32 bits are taken as two's complement: F4 FF FF FF becomes -12.
    void Number(int& value) { value = static_cast<std::int32_t>(Unsigned(4)); }
    void Number(int& value, int first, int last) {
        Number(value);
        if (value < first || value > last) Fail();
    }
    template <class T>
    void Byte(T& value, unsigned last) {
        const unsigned byte = Unsigned(1);
        // Tested before the cast, so an enum never holds a value past its last; the font style's
        // last is 15, which lets through every mix of its four bits.
        if (byte > last) Fail();
        value = static_cast<T>(byte);
    }
    void Flag(bool& value) { Byte(value, 1); }
    template <class T, class Field>
    void Optional(std::optional<T>& value, Field field) {
        bool present = false;
        Flag(present);
        if (present) field(value.emplace());
    }
    // Made at their number at once; a number the rest cannot hold is refused before anything is
    // made.
    template <class T, class Fields>
    void List(std::vector<T>& list, Fields fields) {
        const std::size_t count = Unsigned(2);
        // A control takes at least 34 bytes, so with 100 left a count of 3 is refused.
        if (count > rest_.size() / Smallest<T>(fields)) Fail();
        list = std::vector<T>(count);
        for (T& element : list) fields(*this, element);
    }

private:
    std::uint32_t Unsigned(std::size_t n) {
        std::uint32_t value = 0;
        const std::string_view bytes = Bytes(n);
        // Goes from the last byte to the first, as the lowest is stored first: 2C 01 gives 0x012C,
        // 300.
        for (std::size_t i = n; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return value;
    }
    // The bytes of an element with every optional value absent and every string empty.
    template <class T, class Fields>
    static std::size_t Smallest(Fields fields) {
        // Measured once for each pairing of element type and walker, then reused.
        static const std::size_t size = [&] {
            ImageMeasure measure;
            const T element{};
            fields(measure, element);
            return measure.size;
        }();
        return size;
    }

    std::string_view rest_;
    // A reference, so the caller's string must outlive the reader.
    const std::string& source_;
};

}  // namespace

FormSpec DecodeFormImage(std::string_view image, const std::string& source) {
    ImageReader in(image, source);
    if (in.Bytes(kFormImageMagic.size()) != kFormImageMagic) in.Fail();
    FormSpec form;
    FormFields(in, form);
    in.End();
    return form;
}

}  // namespace setup::forms
