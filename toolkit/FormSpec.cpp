#include "toolkit/FormSpec.h"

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
    Reader(const std::string& source, const Bindings& bindings) : source_(source), bindings_(bindings) {}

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
    const std::string& Identifier(const Property& p) const {
        if (p.value.kind != Value::Kind::Identifier) Fail(p, p.name + " needs a name");
        return p.value.text;
    }
    bool Boolean(const Property& p) const {
        const std::string& v = Identifier(p);
        if (v == "True") return true;
        if (v == "False") return false;
        Fail(p, p.name + " needs True or False");
    }
    TColor Color(const Property& p) const {
        static const std::pair<const char*, TColor> names[] = {
            {"clBtnFace", clBtnFace}, {"clWindowText", clWindowText}, {"clWhite", clWhite}, {"clBlack", clBlack},
            {"clBlue", clBlue},
        };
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
        unsigned style = 0;
        for (const std::string& item : p.value.items) {
            const auto* found =
                std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return item == n.first; });
            if (found == std::end(names)) Fail(p, "unknown font style '" + item + "'");
            style |= found->second;
        }
        return style;
    }
    // The handler an event names; it must have been registered.
    std::string Handler(const Property& p) const {
        const std::string& name = Identifier(p);
        if (!bindings_.handlers.count(name)) Fail(p, "no handler '" + name + "' registered for " + p.name);
        return name;
    }
    const Bindings& Bound() const { return bindings_; }

private:
    // A number as it is, or one of the names of the table.
    template <class T, std::size_t N>
    T Named(const Property& p, const std::pair<const char*, T> (&names)[N], const char* unknown) const {
        if (p.value.kind == Value::Kind::Integer) return static_cast<T>(p.value.integer);
        const std::string& v = Identifier(p);
        for (const auto& [name, value] : names)
            if (v == name) return value;
        Fail(p, unknown + v + "'");
    }

    const std::string& source_;
    const Bindings& bindings_;
};

TFormBorderStyle BorderStyle(const Reader& read, const Property& p) {
    const std::string& v = read.Identifier(p);
    if (v == "bsSizeable") return TFormBorderStyle::bsSizeable;
    if (v == "bsDialog") return TFormBorderStyle::bsDialog;
    read.Fail(p, "unsupported BorderStyle '" + v + "'");
}

// One property of the form itself; false when the form has no property of that name.
bool ReadFormProperty(const Reader& read, const Property& p, FormSpec& form) {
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
        if (form.pixelsPerInch < 24 || form.pixelsPerInch > 960) read.Fail(p, "PixelsPerInch out of range");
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
    auto member = read.Bound().members.find(child.name);
    if (member == read.Bound().members.end()) read.Fail(child.line, "no member bound to control " + child.name);
    if (!child.children.empty()) read.Fail(child.children.front().line, child.name + " cannot hold controls");

    static const std::pair<const char*, ControlKind> classes[] = {
        {"TButton", ControlKind::Button}, {"TLabel", ControlKind::Label}, {"TImage", ControlKind::Image}};
    const auto* known =
        std::find_if(std::begin(classes), std::end(classes), [&](const auto& c) { return child.className == c.first; });
    if (known == std::end(classes)) read.Fail(child.line, "unknown control class " + child.className);
    if (member->second != known->second)
        read.Fail(child.line, "control " + child.name + " is a " + child.className + ", its member is not");

    ControlSpec control;
    control.kind = known->second;
    control.name = child.name;
    for (const Property& p : child.properties)
        if (!ReadControlProperty(read, p, control)) read.Fail(p, "unknown property " + p.name + " of " + child.name);
    return control;
}

int Clamped(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

FormSpec ReadFormSpec(const ObjectDesc& description, const std::string& className, const Bindings& bindings,
                      const std::string& source) {
    const Reader read(source, bindings);
    if (description.className != className)
        read.Fail(description.line, "the description is of class " + description.className + ", not " + className);

    FormSpec form;
    form.name = description.name;
    for (const Property& p : description.properties)
        if (!ReadFormProperty(read, p, form)) read.Fail(p, "unknown property " + p.name + " of " + description.name);
    if ((form.width || form.height) && (form.clientWidth || form.clientHeight))
        read.Fail(description.line, form.name + " has both Width/Height and ClientWidth/ClientHeight");

    std::set<std::string> made;
    for (const ObjectDesc& child : description.children) {
        form.controls.push_back(ReadControl(read, child));
        made.insert(child.name);
    }
    for (const auto& [name, kind] : bindings.members)
        if (!made.count(name))
            read.Fail(description.line, "member " + name + " is bound but the description has no such control");
    return form;
}

Bounds PlaceForm(const FormSpec& form, int dpi, Size frameHere, Size frameAtDesign) {
    const auto scale = [&](std::int64_t designed) { return ScaleLength(Clamped(designed), dpi, form.pixelsPerInch); };
    Bounds b{scale(form.left.value_or(0)), scale(form.top.value_or(0)), form.width.value_or(320),
             form.height.value_or(240)};
    if (form.clientWidth || form.clientHeight) {
        b.width = Clamped(std::int64_t{scale(form.clientWidth.value_or(0))} + frameHere.width);
        b.height = Clamped(std::int64_t{scale(form.clientHeight.value_or(0))} + frameHere.height);
    } else if (dpi != form.pixelsPerInch) {
        b.width = Clamped(std::int64_t{scale(std::int64_t{b.width} - frameAtDesign.width)} + frameHere.width);
        b.height = Clamped(std::int64_t{scale(std::int64_t{b.height} - frameAtDesign.height)} + frameHere.height);
    }
    return b;
}

}  // namespace setup::forms
