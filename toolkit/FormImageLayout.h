// The form image's fields, described once: the writer (FormImageWriter.cpp), the reader
// (FormImage.cpp) and the reader's size bound all walk FormFields, so a new property is one line
// here and one member of FormSpec.h.
//
// Little-endian, after the magic "SFI1":
//
//   string    16-bit length, then that many UTF-8 bytes
//   number    32 bits, signed
//   byte      a kind, a style or a flag, no more than the value its field names as the last
//   optional  byte 1 and the value, or byte 0 alone
//   handler   its name (string) and the line of the description that names it (number)
//   list      16-bit count, then each element's fields
//
// An Io is a walker with Text, Number, Byte, Flag, Optional and List; const or not, the fields
// go by reference (a writer reads them, a reader fills them). List walks each element with the
// walker it is given, so that the reader can also measure an element (the least bytes it takes).
#pragma once

#include "toolkit/FormSpec.h"

namespace setup::forms {

template <class Io, class Handler>
void HandlerFields(Io& io, Handler& handler) {
    io.Text(handler.name);
    io.Number(handler.line);
}

template <class Io, class Control>
void ControlFields(Io& io, Control& c) {
    const auto number = [&io](auto& value) { io.Number(value); };
    const auto flag = [&io](auto& value) { io.Flag(value); };
    io.Byte(c.kind, static_cast<unsigned>(ControlKind::Image));
    io.Text(c.name);
    io.Number(c.line);
    io.Number(c.left);
    io.Number(c.top);
    io.Number(c.width);
    io.Number(c.height);
    io.Optional(c.caption, [&io](auto& text) { io.Text(text); });
    io.Optional(c.visible, flag);
    io.Optional(c.enabled, flag);
    io.Optional(c.autoSize, flag);
    io.Optional(c.tabOrder, number);
    HandlerFields(io, c.onClick);
}

template <class Io, class Form>
void FormFields(Io& io, Form& form) {
    const auto number = [&io](auto& value) { io.Number(value); };
    io.Text(form.name);
    io.Text(form.className);
    io.Number(form.line);
    io.Text(form.caption);
    io.Optional(form.left, number);
    io.Optional(form.top, number);
    io.Optional(form.width, number);
    io.Optional(form.height, number);
    io.Optional(form.clientWidth, number);
    io.Optional(form.clientHeight, number);
    io.Number(form.color);
    io.Byte(form.borderStyle, static_cast<unsigned>(TFormBorderStyle::bsDialog));
    io.Text(form.font.Name);
    io.Number(form.font.Charset);
    io.Number(form.font.Height);
    io.Number(form.font.Color);
    io.Byte(form.font.Style, fsBold | fsItalic | fsUnderline | fsStrikeOut);
    io.Flag(form.scaled);
    io.Number(form.pixelsPerInch, kMinPixelsPerInch, kMaxPixelsPerInch);
    io.Flag(form.visible);
    HandlerFields(io, form.onCreate);
    HandlerFields(io, form.onShow);
    io.List(form.controls, [](auto& walker, auto& control) { ControlFields(walker, control); });
}

}  // namespace setup::forms
