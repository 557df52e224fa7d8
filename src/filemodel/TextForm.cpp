/*
 * Turns a stored integer into a text form, with ANSI standing in for unknown values.
 */
#include "filemodel/TextForm.h"

TextForm NormalizeTextForm(int32_t form)
{
    switch (form) {
    case TextFormUtf16LE:
    case TextFormUtf16BE:
    case TextFormUtf8:
    case TextFormBinary:
        return TextForm(form);
    default:
        return TextFormAnsi;
    }
}
