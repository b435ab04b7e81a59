/*
 * Turns a parsed object description into a FormSpec and throws at the first thing it cannot
 * accept. ReadFormSpec makes one Reader for the source name, hands each property of the form to
 * ReadFormProperty and each child to ReadControl, which passes the child's properties to
 * ReadControlProperty. The two property functions choose the field by name and let the Reader
 * check the value; they return false for a name they do not take, and their caller turns that into
 * the error.
 */
#include "toolkit/FormReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <utility>

namespace setup::forms {
namespace {

// Reads typed values out of a description's properties; every mistake names the source and line.
class Reader {
public:
    // Keeps only a reference, so the string must outlive the Reader.
    explicit Reader(const std::string& source) : source_(source) {}

    // Being noreturn lets functions that return a value, such as Boolean, Named and BorderStyle,
    // end in a call to it.
    [[noreturn]] void Fail(int line, const std::string& what) const {
        throw EFormDescriptionError(source_, line, what);
    }
    [[noreturn]] void Fail(const Property& p, const std::string& what) const { Fail(p.line, what); }

    int Integer(const Property& p) const {
        if (p.value.kind != Value::Kind::Integer) Fail(p, p.name + " needs a number");
        return p.value.integer;
    }
    const std::string& String(const Property& p) const {
        if (p.value.kind != Value::Kind::String) Fail(p, p.name + " needs a string");
        return p.value.text;
    }
    // An identifier and a string are different kinds even with the same text: a Color given as the
    // string clWhite fails with "Color needs a name".
    const std::string& Identifier(const Property& p) const {
        if (p.value.kind != Value::Kind::Identifier) Fail(p, p.name + " needs a name");
        return p.value.text;
    }
    bool Boolean(const Property& p) const {
        const std::string& v = Identifier(p);
        // The comparison is exact, so true in lower case is refused.
        if (v == "True") return true;
        if (v == "False") return false;
        Fail(p, p.name + " needs True or False");
    }
    TColor Color(const Property& p) const {
        static const std::pair<const char*, TColor> names[] = {
            {"clBtnFace", clBtnFace}, {"clWindowText", clWindowText}, {"clWhite", clWhite}, {"clBlack", clBlack},
            {"clBlue", clBlue},
        };
        // The message brings the opening quote and Named adds the word and the closing one, as in:
        // unknown colour 'clRed'.
        return Named(p, names, "unknown colour '");
    }
    int Charset(const Property& p) const {
        static const std::pair<const char*, int> names[] = {
            {"SHIFTJIS_CHARSET", kShiftJisCharset},
            {"DEFAULT_CHARSET", kDefaultCharset},
            {"ANSI_CHARSET", kAnsiCharset},
        };
        return Named(p, names, "unknown character set '");
    }
    unsigned FontStyle(const Property& p) const {
        if (p.value.kind != Value::Kind::Set) Fail(p, p.name + " needs a set");
        static const std::pair<const char*, TFontStyle> names[] = {
            {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
        // Each name adds its bits, so order and repeats make no difference and an empty set gives
        // 0.
        unsigned style = 0;
        for (const std::string& item : p.value.items) {
            const auto* found =
                std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return item == n.first; });
            if (found == std::end(names)) Fail(p, "unknown font style '" + item + "'");
            style |= found->second;
        }
        return style;
    }
    // The handler an event names; whether it is registered is the bindings' check.
    HandlerRef Handler(const Property& p) const { return {Identifier(p), p.line}; }

private:
    // A number as it is, or one of the names of the table.
    template <class T, std::size_t N>
    T Named(const Property& p, const std::pair<const char*, T> (&names)[N], const char* unknown) const {
        // Numbers are taken before the table is looked at and are not compared with its values. A
        // string or a set goes on to Identifier and is refused there.
        if (p.value.kind == Value::Kind::Integer) return static_cast<T>(p.value.integer);
        const std::string& v = Identifier(p);
        for (const auto& [name, value] : names)
            if (v == name) return value;
        Fail(p, unknown + v + "'");
    }

    const std::string& source_;
};

TFormBorderStyle BorderStyle(const Reader& read, const Property& p) {
    const std::string& v = read.Identifier(p);
    if (v == "bsSizeable") return TFormBorderStyle::bsSizeable;
    if (v == "bsDialog") return TFormBorderStyle::bsDialog;
    read.Fail(p, "unsupported BorderStyle '" + v + "'");
}

// One property of the form itself; false when the form has no property of that name.
bool ReadFormProperty(const Reader& read, const Property& p, FormSpec& form) {
    // Dotted names such as Font.Height are compared whole. Left, Width and the other optional
    // lengths count as given once stored, even when the value is 0.
    const std::string& n = p.name;
    if (n == "Left")
        form.left = read.Integer(p);
    else if (n == "Top")
        form.top = read.Integer(p);
    else if (n == "Width")
        form.width = read.Integer(p);
    else if (n == "Height")
        form.height = read.Integer(p);
    else if (n == "ClientWidth")
        form.clientWidth = read.Integer(p);
    else if (n == "ClientHeight")
        form.clientHeight = read.Integer(p);
    else if (n == "Caption")
        form.caption = read.String(p);
    else if (n == "Color")
        form.color = read.Color(p);
    else if (n == "BorderStyle")
        form.borderStyle = BorderStyle(read, p);
    else if (n == "Position") {
        // Nothing is stored for it; PlaceForm takes the position from Left and Top.
        if (read.Identifier(p) != "poDesigned") read.Fail(p, "only Position = poDesigned is supported");
    } else if (n == "Font.Charset")
        form.font.Charset = read.Charset(p);
    else if (n == "Font.Color")
        form.font.Color = read.Color(p);
    else if (n == "Font.Height")
        form.font.Height = read.Integer(p);
    else if (n == "Font.Name")
        form.font.Name = read.String(p);
    else if (n == "Font.Style")
        form.font.Style = read.FontStyle(p);
    else if (n == "Scaled")
        form.scaled = read.Boolean(p);
    else if (n == "PixelsPerInch") {
        form.pixelsPerInch = read.Integer(p);
        // Both limits are allowed: 24 and 960 pass, 23 and 961 fail. PlaceForm hands this number
        // to ScaleLength as the density to scale from, so 0 must not get through.
        if (form.pixelsPerInch < kMinPixelsPerInch || form.pixelsPerInch > kMaxPixelsPerInch)
            read.Fail(p, "PixelsPerInch out of range");
    } else if (n == "OldCreateOrder")
        read.Boolean(p);  // checked, without meaning here
    else if (n == "TextHeight")
        read.Integer(p);  // checked, without meaning here
    else if (n == "Visible")
        form.visible = read.Boolean(p);
    else if (n == "OnCreate")
        form.onCreate = read.Handler(p);
    else if (n == "OnShow")
        form.onShow = read.Handler(p);
    else
        return false;
    return true;
}

// One property of a control; false when a control of its kind has no property of that name.
bool ReadControlProperty(const Reader& read, const Property& p, ControlSpec& control) {
    const std::string& n = p.name;
    // ReadControl has to set control.kind before the first property is read. The kind is part of
    // the name tests below: TabOrder on a label matches no branch and ends up reported as an
    // unknown property.
    const bool isButton = control.kind == ControlKind::Button;
    if (n == "Left")
        control.left = read.Integer(p);
    else if (n == "Top")
        control.top = read.Integer(p);
    else if (n == "Width")
        control.width = read.Integer(p);
    else if (n == "Height")
        control.height = read.Integer(p);
    else if (n == "Visible")
        control.visible = read.Boolean(p);
    else if (n == "Caption" && control.kind != ControlKind::Image)
        control.caption = read.String(p);
    else if (n == "TabOrder" && isButton)
        control.tabOrder = read.Integer(p);
    else if (n == "OnClick" && isButton)
        control.onClick = read.Handler(p);
    else if (n == "Enabled" && isButton)
        control.enabled = read.Boolean(p);
    else if (n == "AutoSize" && control.kind == ControlKind::Label)
        control.autoSize = read.Boolean(p);
    else
        return false;
    return true;
}

ControlSpec ReadControl(const Reader& read, const ObjectDesc& child) {
    // The error carries the line of the first nested object, not that of the control.
    if (!child.children.empty()) read.Fail(child.children.front().line, child.name + " cannot hold controls");

    ControlSpec control;
    // Matching through ControlClassName keeps the spelling in one place. A new kind must be added
    // to this list too, or its class name is refused as unknown.
    const ControlKind kinds[] = {ControlKind::Button, ControlKind::Label, ControlKind::Image};
    const auto* kind = std::find_if(std::begin(kinds), std::end(kinds),
                                    [&](ControlKind k) { return child.className == ControlClassName(k); });
    if (kind == std::end(kinds)) read.Fail(child.line, "unknown control class " + child.className);
    control.kind = *kind;
    control.name = child.name;
    control.line = child.line;
    for (const Property& p : child.properties)
        if (!ReadControlProperty(read, p, control)) read.Fail(p, "unknown property " + p.name + " of " + child.name);
    return control;
}

}  // namespace

FormSpec ReadFormSpec(const ObjectDesc& description, const std::string& source) {
    const Reader read(source);
    FormSpec form;
    form.name = description.name;
    form.className = description.className;
    form.line = description.line;
    for (const Property& p : description.properties)
        if (!ReadFormProperty(read, p, form)) read.Fail(p, "unknown property " + p.name + " of " + description.name);
    // Tests which values were given, not whether they are nonzero, and one of each pair is enough:
    // Width = 0 with ClientHeight is refused. It comes after the loop so that the order of the
    // properties does not matter. PlaceForm relies on it, as it would use the client size and
    // ignore the outer one.
    if ((form.width || form.height) && (form.clientWidth || form.clientHeight))
        read.Fail(description.line, form.name + " has both Width/Height and ClientWidth/ClientHeight");
    // Keeps the children's order: TForm creates the controls in it, and buttons with equal
    // TabOrder stay in it.
    for (const ObjectDesc& child : description.children) form.controls.push_back(ReadControl(read, child));
    return form;
}

}  // namespace setup::forms
