#include "pdf/TPdfFontFile.h"

#include "platform/OwnMessages.h"
#include "platform/TError.h"
#include "platform/Win1252.h"

#include <cmath>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <map>
#include <QFile>

using namespace Qt::StringLiterals;

namespace PageFont {

QString FileName(bool bold)
{
    return bold ? u":/fonts/LiberationSans-Bold.ttf"_s : u":/fonts/LiberationSans-Regular.ttf"_s;
}

QString Family()
{
    return u"Liberation Sans"_s;
}

} // namespace PageFont

struct TPdfFontFile::THb
{
    QByteArray data; // the file's bytes, which the blob points into
    hb_blob_t* blob = nullptr;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    ~THb()
    {
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
    }
};

namespace {

// How a HarfBuzz value in font units becomes thousandths of the font size.
double PerMille(double units, unsigned upem)
{
    return units * 1000.0 / double(upem);
}

int RoundedPerMille(double units, unsigned upem)
{
    return int(std::lround(PerMille(units, upem)));
}

qint16 Int16At(const char* data, unsigned length, unsigned offset)
{
    if (offset + 2 > length)
        return 0;
    return qint16((quint8(data[offset]) << 8) | quint8(data[offset + 1]));
}

} // namespace

char32_t TPdfFontFile::CodeCharacter(quint8 code)
{
    // The codes the Windows-1252 set leaves undefined, DEL and the controls have no character to draw.
    if (code < 0x20 || code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 ||
        code == 0x9D)
        return 0;
    return Win1252::DecodeChar(code).unicode();
}

TPdfFontFile::TPdfFontFile(const QString& path) : m_path(path), m_hb(std::make_unique<THb>())
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OwnMessages::FileReadError(path, file.errorString());
    m_hb->data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw OwnMessages::FileReadError(path, file.errorString());

    m_hb->blob = hb_blob_create(m_hb->data.constData(), unsigned(m_hb->data.size()), HB_MEMORY_MODE_READONLY,
                                nullptr, nullptr);
    m_hb->face = hb_face_create(m_hb->blob, 0);
    const unsigned upem = hb_face_get_upem(m_hb->face);
    hb_blob_t* glyf = hb_face_reference_table(m_hb->face, HB_TAG('g', 'l', 'y', 'f'));
    const bool trueType = hb_blob_get_length(glyf) > 0;
    hb_blob_destroy(glyf);
    if (hb_face_get_glyph_count(m_hb->face) == 0 || !trueType)
        throw OwnMessages::FileReadError(path, u"no TrueType font"_s);
    m_hb->font = hb_font_create(m_hb->face);
    hb_font_set_scale(m_hb->font, int(upem), int(upem));

    for (int code = 0; code < 256; ++code) {
        const char32_t c = CodeCharacter(quint8(code));
        hb_codepoint_t glyph = 0;
        if (c == 0 || !hb_font_get_nominal_glyph(m_hb->font, c, &glyph) || glyph == 0)
            continue;
        const double advance = PerMille(hb_font_get_glyph_h_advance(m_hb->font, glyph), upem);
        m_hasGlyph[code] = true;
        m_exactWidths[code] = advance;
        m_widths[code] = int(std::lround(advance));
    }

    hb_blob_t* head = hb_face_reference_table(m_hb->face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned headLength = 0;
    const char* headData = hb_blob_get_data(head, &headLength);
    for (int i = 0; i < 4; ++i)
        m_bbox[i] = RoundedPerMille(Int16At(headData, headLength, 36 + 2 * unsigned(i)), upem);
    hb_blob_destroy(head);

    // Ascent and descent of the letters themselves, as a font descriptor means them: the typographic
    // values of the OS/2 table, not the line spacing of 'hhea', which leaves room for accents above
    // capitals.
    hb_blob_t* os2 = hb_face_reference_table(m_hb->face, HB_TAG('O', 'S', '/', '2'));
    unsigned os2Length = 0;
    const char* os2Data = hb_blob_get_data(os2, &os2Length);
    m_ascent = RoundedPerMille(Int16At(os2Data, os2Length, 68), upem);
    m_descent = RoundedPerMille(Int16At(os2Data, os2Length, 70), upem);
    hb_blob_destroy(os2);
    hb_position_t value = 0;
    if (m_ascent == 0 && m_descent == 0) {
        hb_ot_metrics_get_position_with_fallback(m_hb->font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &value);
        m_ascent = RoundedPerMille(value, upem);
        hb_ot_metrics_get_position_with_fallback(m_hb->font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &value);
        m_descent = RoundedPerMille(value, upem);
    }
    hb_ot_metrics_get_position_with_fallback(m_hb->font, HB_OT_METRICS_TAG_CAP_HEIGHT, &value);
    m_capHeight = RoundedPerMille(value, upem);
    // No font table gives the stem width; the usual estimate from the weight class.
    const double weight = hb_style_get_value(m_hb->font, HB_STYLE_TAG_WEIGHT);
    m_bold = weight >= 600;
    m_stemV = int(std::lround(50 + (weight / 65) * (weight / 65)));

    char name[128] = {};
    unsigned nameLength = sizeof(name);
    hb_ot_name_get_utf8(m_hb->face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &nameLength, name);
    m_postScriptName = QByteArray(name, int(nameLength));
    // A PDF name holds no blanks or delimiters.
    for (char& ch : m_postScriptName)
        if (ch <= ' ' || ch > '~' || QByteArrayView("()<>[]{}/%#").contains(ch))
            ch = '-';
    if (m_postScriptName.isEmpty())
        m_postScriptName = "Font";
}

TPdfFontFile::~TPdfFontFile() = default;

std::shared_ptr<const TPdfFontFile> TPdfFontFile::Load(const QString& path)
{
    // Read once per run: the program shows and writes only the two page fonts.
    static std::map<QString, std::shared_ptr<const TPdfFontFile>> loaded;
    auto it = loaded.find(path);
    if (it != loaded.end())
        return it->second;
    std::shared_ptr<const TPdfFontFile> font(new TPdfFontFile(path));
    loaded.emplace(path, font);
    return font;
}

QByteArray TPdfFontFile::Subset(const std::array<bool, 256>& codes) const
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        throw OwnMessages::FileReadError(m_path, u"subsetting failed"_s);
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    for (int code = 0; code < 256; ++code)
        if (codes[code] && m_hasGlyph[code]) {
            hb_set_add(unicodes, CodeCharacter(quint8(code)));
            // Some readers take the no-break space and the soft hyphen by WinAnsiEncoding's other
            // names for them, "space" and "hyphen".
            if (code == 0xA0)
                hb_set_add(unicodes, U' ');
            if (code == 0xAD)
                hb_set_add(unicodes, U'-');
        }
    // A PDF sets each glyph by its code: the tables for shaping text are of no use there.
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                         HB_TAG('k', 'e', 'r', 'n')})
        hb_set_add(dropped, tag);
    hb_face_t* subset = hb_subset_or_fail(m_hb->face, input);
    hb_subset_input_destroy(input);
    if (!subset)
        throw OwnMessages::FileReadError(m_path, u"subsetting failed"_s);
    hb_blob_t* blob = hb_face_reference_blob(subset);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray bytes(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(subset);
    if (bytes.isEmpty())
        throw OwnMessages::FileReadError(m_path, u"subsetting failed"_s);
    return bytes;
}
