/*
 * Packs a FormSpec into the byte string that DecodeFormImage reads back. A Writer starts with the
 * magic and appends to its buffer; EncodeFormImage feeds it the fields in a fixed order and takes
 * the buffer at the end. The order and widths are the format itself, so they must change together
 * with the reader.
 */
#include <cstdint>

#include "toolkit/FormImage.h"

namespace setup::forms {
namespace {

class Writer {
public:
    explicit Writer(const std::string& source) : source_(source) {}

    void Unsigned(std::uint32_t value, std::size_t n) {
        // Writes the lowest byte first, so 300 in two bytes becomes 2C 01. Anything above n bytes
        // is dropped, which is why lengths go through Count.
        for (std::size_t i = 0; i < n; ++i, value >>= 8) out_ += static_cast<char>(value & 0xFF);
    }
    // The unsigned cast keeps the bits of a negative number: -12 is stored as F4 FF FF FF, and the
    // reader's signed cast restores it.
    void Number(int value) { Unsigned(static_cast<std::uint32_t>(value), 4); }
    void Flag(bool value) { Unsigned(value ? 1 : 0, 1); }
    void Count(std::size_t n, const char* what) {
        // Tested before the value is narrowed: 65535 still fits, 65536 throws.
        if (n > 0xFFFF)
            throw EFormDescriptionError(source_, EFormDescriptionError::kNoLine, {what, " too long for a form image"});
        Unsigned(static_cast<std::uint32_t>(n), 2);
    }
    void Text(const std::string& text) {
        // The length counts bytes, not characters; a character of three UTF-8 bytes adds three.
        Count(text.size(), "a string");
        out_ += text;
    }
    void Handler(const HandlerRef& handler) {
        Text(handler.name);
        Number(handler.line);
    }
    template <class T, class Write>
    void Optional(const std::optional<T>& value, Write write) {
        Flag(value.has_value());
        if (value) write(*value);
    }
    // Moves the buffer out, so this must be the last call on a writer.
    std::string Take() { return std::move(out_); }

private:
    const std::string& source_;
    std::string out_ = std::string(kFormImageMagic);
};

}  // namespace

std::string EncodeFormImage(const FormSpec& form, const std::string& source) {
    Writer out(source);
    out.Text(form.name);
    out.Text(form.className);
    out.Number(form.line);
    out.Text(form.caption);
    const auto number = [&](int value) { out.Number(value); };
    for (const auto* length : {&form.left, &form.top, &form.width, &form.height, &form.clientWidth, &form.clientHeight})
        out.Optional(*length, number);
    out.Number(form.color);
    out.Unsigned(static_cast<std::uint32_t>(form.borderStyle), 1);
    out.Text(form.font.Name);
    out.Number(form.font.Charset);
    out.Number(form.font.Height);
    out.Number(form.font.Color);
    // One byte is enough, as the four style bits add up to 15 at most.
    out.Unsigned(form.font.Style, 1);
    out.Flag(form.scaled);
    out.Number(form.pixelsPerInch);
    out.Flag(form.visible);
    out.Handler(form.onCreate);
    out.Handler(form.onShow);
    // Stands before the controls because the reader makes its whole list from this number first.
    out.Count(form.controls.size(), "a list of controls");
    const auto flag = [&](bool value) { out.Flag(value); };
    for (const ControlSpec& c : form.controls) {
        out.Unsigned(static_cast<std::uint32_t>(c.kind), 1);
        out.Text(c.name);
        out.Number(c.line);
        for (int length : {c.left, c.top, c.width, c.height}) out.Number(length);
        out.Optional(c.caption, [&](const std::string& text) { out.Text(text); });
        out.Optional(c.visible, flag);
        out.Optional(c.enabled, flag);
        out.Optional(c.autoSize, flag);
        out.Optional(c.tabOrder, number);
        out.Handler(c.onClick);
    }
    return out.Take();
}

}  // namespace setup::forms
