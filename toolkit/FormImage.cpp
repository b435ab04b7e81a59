/*
 * Rebuilds a FormSpec from the bytes of a form image in one forward walk. The Walker keeps the
 * part not yet read, and all its reads go through Bytes, which throws when too little is left. The
 * image carries no field names, so DecodeFormImage must read in exactly the order and widths that
 * EncodeFormImage writes; a change to one needs the same change in the other.
 */
#include "toolkit/FormImage.h"

#include <cstdint>

namespace setup::forms {
namespace {

class Walker {
public:
    Walker(std::string_view image, const std::string& source) : rest_(image), source_(source) {}

    [[noreturn]] void Fail() const {
        throw EFormDescriptionError(source_, EFormDescriptionError::kNoLine, {"not a form image"});
    }

    // The result is a view into the image, so Text copies it before it goes into the form.
    std::string_view Bytes(std::size_t n) {
        if (rest_.size() < n) Fail();
        const std::string_view bytes = rest_.substr(0, n);
        rest_.remove_prefix(n);
        return bytes;
    }
    std::uint32_t Unsigned(std::size_t n) {
        std::uint32_t value = 0;
        const std::string_view bytes = Bytes(n);
        // Goes from the last byte to the first because the lowest is stored first: 2C 01 gives
        // 0x01, then 0x012C, which is 300. The result holds at most four bytes.
        for (std::size_t i = n; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return value;
    }
    int Number() { return static_cast<std::int32_t>(Unsigned(4)); }
    // A byte of at most `last`: a flag, a kind, a style.
    unsigned Small(unsigned last) {
        const unsigned value = Unsigned(1);
        if (value > last) Fail();
        return value;
    }
    bool Flag() { return Small(1) != 0; }
    std::string Text() { return std::string(Bytes(Unsigned(2))); }
    HandlerRef Handler() {
        HandlerRef handler{Text()};
        handler.line = Number();
        return handler;
    }
    // A flag of 0 leaves the value as it was, which is empty in a newly made form.
    template <class T, class Read>
    void Optional(std::optional<T>& value, Read read) {
        if (Flag()) value = read();
    }
    void End() const {
        if (!rest_.empty()) Fail();
    }
    std::size_t Left() const { return rest_.size(); }

private:
    std::string_view rest_;
    const std::string& source_;
};

}  // namespace

FormSpec DecodeFormImage(std::string_view image, const std::string& source) {
    Walker in(image, source);
    if (in.Bytes(kFormImageMagic.size()) != kFormImageMagic) in.Fail();
    FormSpec form;
    form.name = in.Text();
    form.className = in.Text();
    form.line = in.Number();
    form.caption = in.Text();
    const auto number = [&] { return in.Number(); };
    for (auto* length : {&form.left, &form.top, &form.width, &form.height, &form.clientWidth, &form.clientHeight})
        in.Optional(*length, number);
    form.color = in.Number();
    // The limit is the highest value accepted for the enumeration and keeps the cast within it. A
    // new border style needs it raised, as a new control kind does for the limit of 2 below.
    form.borderStyle = static_cast<TFormBorderStyle>(in.Small(1));
    form.font.Name = in.Text();
    form.font.Charset = in.Number();
    form.font.Height = in.Number();
    form.font.Color = in.Number();
    form.font.Style = in.Small(fsBold | fsItalic | fsUnderline | fsStrikeOut);
    form.scaled = in.Flag();
    form.pixelsPerInch = in.Number();
    // A density outside this range is refused here, before the form can be used for scaling.
    if (form.pixelsPerInch < kMinPixelsPerInch || form.pixelsPerInch > kMaxPixelsPerInch) in.Fail();
    form.visible = in.Flag();
    form.onCreate = in.Handler();
    form.onShow = in.Handler();
    const auto flag = [&] { return in.Flag(); };
    // Made at their number at once; a number the rest cannot hold is refused before anything is made.
    constexpr std::size_t kSmallestControl = 1 + 2 + 4 + 4 * 4 + 4 + 1 + 2 + 4;
    // The smallest control takes 34 bytes: empty strings, and one byte for each of its five absent
    // optional values. With 100 bytes left at most 2 controls fit, so a count of 3 is refused
    // before the vector is allocated.
    const std::size_t count = in.Unsigned(2);
    if (count > in.Left() / kSmallestControl) in.Fail();
    form.controls = std::vector<ControlSpec>(count);
    for (ControlSpec& c : form.controls) {
        c.kind = static_cast<ControlKind>(in.Small(2));
        c.name = in.Text();
        c.line = in.Number();
        for (int* length : {&c.left, &c.top, &c.width, &c.height}) *length = in.Number();
        in.Optional(c.caption, [&] { return in.Text(); });
        in.Optional(c.visible, flag);
        in.Optional(c.enabled, flag);
        in.Optional(c.autoSize, flag);
        in.Optional(c.tabOrder, number);
        c.onClick = in.Handler();
    }
    // Bytes left over mean the image does not match this layout, even though each field could be
    // read.
    in.End();
    return form;
}

}  // namespace setup::forms
