#pragma once

#include <QByteArray>

/// Whether `text` is exactly one JSON text as the standard defines it: one value (of any
/// kind) with optional white space around it, numbers in the standard's grammar (no leading
/// zeros, no bare point, no hexadecimal), strings of valid UTF-8 without raw control
/// characters and with only the standard's escapes, no byte order mark, no trailing commas,
/// no comments. Nesting deeper than `maxDepth` is refused, so that a hostile file cannot
/// exhaust any parser that reads it afterwards. Never allocates per value.
bool isStrictJson(const QByteArray &text, int maxDepth = 512);
