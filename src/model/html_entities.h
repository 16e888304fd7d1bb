#pragma once

#include <QString>
#include <QStringView>

namespace model {

// Decodes HTML character references the way an HTML5 parser does in text content:
// - every named reference of the WHATWG table ("&amp;", "&nbsp;", "&euro;", "&NotEqualTilde;" ...);
//   a name without ";" is decoded only for the legacy names the table lists without one
//   ("&amp", "&lt", "&copy"), taking the longest such name ("&notit;" gives U+00AC "it;");
// - decimal "&#36;" and hexadecimal "&#x24;"/"&#X24;" references, the ";" optional; zero, a
//   surrogate or a value above U+10FFFF gives U+FFFD, and 0x80..0x9F take their Windows-1252
//   meaning, as HTML5 says;
// - anything else (an unknown name, "&#;", a lone "&") stays as it is.
QString decodeHtmlEntities(QStringView text);

} // namespace model
