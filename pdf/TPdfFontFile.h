#pragma once

#include <array>
#include <memory>
#include <QByteArray>
#include <QString>

// The page font: Liberation Sans regular and bold, shipped in the program's resources with its
// licence. The report pages show it on screen, the page check measures with it and the PDF/A writer
// embeds it.
namespace PageFont {
// The resource path of the font file (":/fonts/LiberationSans-Regular.ttf" or "-Bold.ttf").
QString FileName(bool bold);
// The family name the font files register on screen.
QString Family();
} // namespace PageFont

// A TrueType font file read once: what a PDF needs to describe it and the widths of the characters
// of the WinAnsi encoding, all in thousandths of the font size, and subsets of it.
class TPdfFontFile
{
public:
    // The font file at path, read on first use and kept for the rest of the run. Throws TError
    // naming the file when it cannot be read or holds no TrueType font.
    static std::shared_ptr<const TPdfFontFile> Load(const QString& path);
    ~TPdfFontFile();
    TPdfFontFile(const TPdfFontFile&) = delete;
    TPdfFontFile& operator=(const TPdfFontFile&) = delete;

    QString Path() const { return m_path; }
    // The PostScript name ("LiberationSans-Bold").
    QByteArray PostScriptName() const { return m_postScriptName; }
    // The character a WinAnsiEncoding code stands for in a reader, and whether the font draws one
    // for it (a code the encoding leaves unused, a control or a character the font lacks: no).
    static char32_t CodeCharacter(quint8 code);
    bool HasGlyph(quint8 code) const { return m_hasGlyph[code]; }
    // Advance width of a code's glyph in thousandths of the font size, rounded to whole units as
    // a PDF /Widths array holds it; 0 where the font has no glyph.
    int Width(quint8 code) const { return m_widths[code]; }
    // The same unrounded, for measuring text.
    double ExactWidth(quint8 code) const { return m_exactWidths[code]; }

    // Font descriptor values, in thousandths of the font size.
    std::array<int, 4> BoundingBox() const { return m_bbox; }
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int CapHeight() const { return m_capHeight; }
    int StemV() const { return m_stemV; }
    bool Bold() const { return m_bold; }

    // A TrueType font program holding only the glyphs of the given codes (and the glyph for
    // missing characters), with their widths and a Unicode character map, made by HarfBuzz's
    // subsetter. Throws TError naming the file when the subsetter fails.
    QByteArray Subset(const std::array<bool, 256>& codes) const;

private:
    explicit TPdfFontFile(const QString& path);
    struct THb;

    QString m_path;
    std::unique_ptr<THb> m_hb;
    QByteArray m_postScriptName;
    std::array<bool, 256> m_hasGlyph{};
    std::array<int, 256> m_widths{};
    std::array<double, 256> m_exactWidths{};
    std::array<int, 4> m_bbox{};
    int m_ascent = 0;
    int m_descent = 0;
    int m_capHeight = 0;
    int m_stemV = 0;
    bool m_bold = false;
};
