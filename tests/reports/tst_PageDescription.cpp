#include "platform/TError.h"
#include "reports/page/TPageDescription.h"
#include "reports/TReportFormRegistry.h"
#include "reports/uReportTypes.h"
#include "tests/common/TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

TPageLayout Read(const QByteArray& body, const QString& language = u"DE"_s)
{
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<page languages=\"de en fr\">\n" + body + "\n</page>\n";
    QBuffer buffer(&xml);
    buffer.open(QIODevice::ReadOnly);
    // The name test.xml is what the messages name; the language is DE unless a test gives another.
    return ReadPageDescription(&buffer, u"test.xml"_s, language);
}

void Write(const QString& path, const QByteArray& contents)
{
    // The folder is made first, so a path such as shared/block.xml can be written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // If the file cannot be opened, the test is marked failed and nothing is written.
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(contents);
}

} // namespace

class TPageDescriptionTest : public QObject
{
    Q_OBJECT
private slots:
    // Each refusal names the file and the line of the item at fault (line 3 is the first item).
    void refusals_data()
    {
        // Each row is a body and the exact message the reader must throw for it.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("kind outside the eight")
            << QByteArray("<label name=\"Label1\" x=\"1\" y=\"1\" text=\"a\"/>\n<button name=\"Button1\" "
                          "x=\"1\" y=\"1\"/>")
            << u"test.xml:4: unknown kind of item <button>"_s;
        QTest::newRow("name that does not fit its kind")
            << QByteArray("<edit name=\"Label3\" x=\"1\" y=\"1\" w=\"10\"/>")
            << u"test.xml:3: a <edit> is named \"Edit\" + number, not \"Label3\""_s;
        QTest::newRow("name used twice")
            << QByteArray("<label name=\"Label1\" x=\"1\" y=\"1\" text=\"a\"/>\n<label name=\"Label1\" "
                          "x=\"1\" y=\"40\" text=\"b\"/>")
            << u"test.xml:4: \"Label1\" is already on the page (line 3)"_s;
        QTest::newRow("language without text")
            << QByteArray("<label name=\"Label1\" x=\"1\" y=\"1\" en=\"a\" fr=\"b\"/>")
            << u"test.xml:3: \"Label1\" has no text in de"_s;
        QTest::newRow("bevel shape the PDF does not draw")
            << QByteArray("<bevel name=\"Bevel1\" shape=\"bottom\" x=\"1\" y=\"1\" w=\"10\" h=\"2\"/>")
            << u"test.xml:3: the PDF draws a bevel as \"box\", \"top\" or \"left\", not \"bottom\""_s;
        QTest::newRow("font other than regular or bold")
            << QByteArray("<label name=\"Label1\" x=\"1\" y=\"1\" font=\"italic\" text=\"a\"/>")
            << u"test.xml:3: the PDF writes regular or bold text, not \"italic\""_s;
        QTest::newRow("text outside Windows-1252")
            << QByteArray("<label name=\"Label1\" x=\"1\" y=\"1\" text=\"\xe2\x86\x92 a\"/>")
            << u"test.xml:3: the text \"→ a\" holds a character the PDF cannot write (U+2192)"_s;
        QTest::newRow("beyond the right edge of the sheet")
            << QByteArray("<edit name=\"Edit1\" x=\"600\" y=\"1\" w=\"101\"/>")
            << u"test.xml:3: \"Edit1\" reaches beyond the A4 sheet (700 × 1350 pixels)"_s;
        QTest::newRow("a text that runs off the sheet")
            << QByteArray("<label name=\"Label1\" x=\"650\" y=\"1\" text=\"Mindestprüfdauer\"/>")
            << u"test.xml:3: \"Label1\" reaches beyond the A4 sheet (700 × 1350 pixels)"_s;
        QTest::newRow("below the first sheet")
            << QByteArray("<chart name=\"Chart1\" x=\"1\" y=\"1200\" w=\"100\" h=\"151\"/>")
            << u"test.xml:3: \"Chart1\" reaches beyond the A4 sheet (700 × 1350 pixels)"_s;
        QTest::newRow("across the page break")
            << QByteArray("<pagebreak name=\"SpeedButton1\" x=\"40\" y=\"1336\" w=\"23\" h=\"22\"/>\n"
                          "<bevel name=\"Bevel1\" shape=\"left\" x=\"1\" y=\"1300\" h=\"100\"/>")
            << u"test.xml:4: \"Bevel1\" crosses the page break"_s;
        QTest::newRow("below the second sheet")
            << QByteArray("<pagebreak name=\"SpeedButton1\" x=\"40\" y=\"1336\" w=\"23\" h=\"22\"/>\n"
                          "<edit name=\"Edit1\" x=\"1\" y=\"2700\" w=\"10\"/>")
            << u"test.xml:4: \"Edit1\" reaches beyond the A4 sheet (700 × 1350 pixels)"_s;
        QTest::newRow("a second page break")
            << QByteArray("<pagebreak name=\"SpeedButton1\" x=\"40\" y=\"1336\" w=\"23\" h=\"22\"/>\n"
                          "<pagebreak name=\"SpeedButton2\" x=\"40\" y=\"2600\" w=\"23\" h=\"22\"/>")
            << u"test.xml:4: \"SpeedButton2\" is a second page break (line 3); a page prints on two sheets at most"_s;
        QTest::newRow("value label that is missing")
            << QByteArray("<chart name=\"Chart1\" x=\"1\" y=\"1\" w=\"100\" h=\"100\"/>\n"
                          "<takeover chart=\"Chart1\" start-pressure=\"Label9\"/>")
            << u"test.xml:4: \"Label9\" is not on the page"_s;
        QTest::newRow("group member that is missing")
            << QByteArray(
                   "<checkbox name=\"CheckBox1\" x=\"1\" y=\"1\"/>\n<group boxes=\"CheckBox1 CheckBox2\"/>")
            << u"test.xml:4: \"CheckBox2\" is not on the page"_s;
        QTest::newRow("group member that is no check box")
            << QByteArray("<checkbox name=\"CheckBox1\" x=\"1\" y=\"1\"/>\n<edit name=\"Edit2\" x=\"1\" "
                          "y=\"30\" w=\"10\"/>\n"
                          "<group boxes=\"CheckBox1 Edit2\"/>")
            << u"test.xml:5: \"Edit2\" cannot be used here"_s;
        QTest::newRow("fill from no field of the test")
            << QByteArray(
                   "<label name=\"Label1\" x=\"1\" y=\"1\" text=\"\"/>\n<fill item=\"Label1\" field=\"XX\"/>")
            << u"test.xml:4: \"XX\" is not a field of the test"_s;
        // Checks: a box and a chart of the page, a known rule, a unit the rule measures in.
        const QByteArray boxAndChart = "<checkbox name=\"CheckBox1\" x=\"1\" y=\"1\"/>\n"
                                       "<chart name=\"Chart1\" x=\"1\" y=\"40\" w=\"100\" h=\"100\"/>\n";
        QTest::newRow("check of a box that is missing")
            << boxAndChart + "<check box=\"CheckBox2\" chart=\"Chart1\" rule=\"not-fallen\"/>"
            << u"test.xml:5: \"CheckBox2\" is not on the page"_s;
        QTest::newRow("check of a chart that is missing")
            << boxAndChart + "<check box=\"CheckBox1\" chart=\"Chart2\" rule=\"not-fallen\"/>"
            << u"test.xml:5: \"Chart2\" is not on the page"_s;
        QTest::newRow("check of a box that is no check box")
            << boxAndChart + "<check box=\"Chart1\" chart=\"Chart1\" rule=\"not-fallen\"/>"
            << u"test.xml:5: \"Chart1\" cannot be used here"_s;
        QTest::newRow("check by an unknown rule")
            << boxAndChart + "<check box=\"CheckBox1\" chart=\"Chart1\" rule=\"pressure-below\"/>"
            << u"test.xml:5: no such rule of a check: \"pressure-below\""_s;
        QTest::newRow("check in a unit the chart's readings do not have")
            << boxAndChart +
                   "<check box=\"CheckBox1\" chart=\"Chart1\" rule=\"pressure-at-least\" value=\"1\" "
                   "unit=\"l/h\"/>"
            << u"test.xml:5: the rule \"pressure-at-least\" measures in Pa, hPa, mbar, kPa, bar, MPa, not \"l/h\""_s;
        QTest::newRow("check of a time at a pressure in no pressure unit")
            << boxAndChart +
                   "<check box=\"CheckBox1\" chart=\"Chart1\" rule=\"duration-at-least\" value=\"10\" "
                   "unit=\"min\" pressure=\"1\" pressure-unit=\"min\"/>"
            << u"test.xml:5: \"min\" is not a unit of pressure"_s;
        // A missing value is read as the empty text, which is no number.
        QTest::newRow("check without a limit")
            << boxAndChart +
                   "<check box=\"CheckBox1\" chart=\"Chart1\" rule=\"pressure-at-least\" unit=\"bar\"/>"
            << u"test.xml:5: \"value\" is not a number: \"\""_s;
        QTest::newRow("check of a leak rate in a chart")
            << boxAndChart +
                   "<check box=\"CheckBox1\" chart=\"Chart1\" rule=\"leak-rate\" below=\"1\" unit=\"l/h\"/>"
            << u"test.xml:5: the rule \"leak-rate\" checks an entry, not a chart"_s;
        QTest::newRow("signature above a caption that is missing")
            << QByteArray("<label name=\"Label1\" x=\"100\" y=\"300\" text=\"Unterschrift\"/>\n"
                          "<signature caption=\"Label2\"/>")
            << u"test.xml:4: \"Label2\" is not on the page"_s;
        QTest::newRow("signature without room above its caption")
            << QByteArray("<label name=\"Label1\" x=\"100\" y=\"280\" "
                          "text=\"Messung erstellt mit dem Messgerät Nummer 4711 am Montag\"/>\n"
                          "<label name=\"Label2\" x=\"100\" y=\"300\" text=\"Unterschrift\"/>\n"
                          "<signature caption=\"Label2\"/>")
            << u"test.xml:5: no room for a signature above \"Label2\""_s;
        // The page rules: 5 mm inside the sheet, no text across a line, a picture or a text.
        QTest::newRow("a text nearer than 5 mm to the left edge")
            << QByteArray("<label name=\"Label1\" x=\"16\" y=\"100\" text=\"Startdruck :\"/>")
            << u"test.xml:3: \"Label1\" is printed 4.8 mm from the left edge of the sheet, less than 5 mm"_s;
        QTest::newRow("a form code that ends 2 mm from the right edge")
            << QByteArray("<label name=\"Label1\" x=\"592\" y=\"1296\" size=\"5\" "
                          "text=\"MT2/FRM_DE_BTTRGI2018/V1\"/>")
            << u"test.xml:3: \"Label1\" is printed 2.0 mm from the right edge of the sheet, less than 5 mm"_s;
        QTest::newRow("a title whose ascent comes nearer than 5 mm to the top")
            << QByteArray("<label name=\"Label1\" x=\"48\" y=\"16\" size=\"12\" font=\"bold\" "
                          "text=\"Prüfbericht\"/>")
            << u"test.xml:3: \"Label1\" is printed 4.9 mm from the top edge of the sheet, less than 5 mm"_s;
        QTest::newRow("a heading whose descenders cross the frame's bottom line")
            << QByteArray("<bevel name=\"Bevel17\" shape=\"box\" x=\"48\" y=\"672\" w=\"585\" h=\"24\"/>\n"
                          "<label name=\"Label64\" x=\"56\" y=\"676\" size=\"10\" font=\"bold\" "
                          "text=\"Belastungsprüfung\"/>")
            << u"test.xml:4: the text of \"Label64\" crosses a line of \"Bevel17\""_s;
        QTest::newRow("a label that runs into the next one")
            << QByteArray("<label name=\"Label7\" x=\"48\" y=\"208\" text=\"Données client 6:\"/>\n"
                          "<label name=\"Label8\" x=\"110\" y=\"208\" text=\"15 min\"/>")
            << u"test.xml:3: the texts of \"Label7\" and \"Label8\" overlap"_s;
        QTest::newRow("a value field under its label")
            << QByteArray("<label name=\"Label7\" x=\"48\" y=\"208\" text=\"Données client 6:\"/>\n"
                          "<edit name=\"Edit6\" x=\"120\" y=\"208\" w=\"100\"/>")
            << u"test.xml:3: the texts of \"Label7\" and \"Edit6\" overlap"_s;
        QTest::newRow("a label that touches its value")
            << QByteArray("<label name=\"Label23\" x=\"48\" y=\"456\" text=\"Fin de l'essai après:\"/>\n"
                          "<edit name=\"Edit23\" x=\"144\" y=\"456\" w=\"168\"/>")
            << u"test.xml:3: the texts of \"Label23\" and \"Edit23\" stand closer than 0.8 mm"_s;
        QTest::newRow("a value field that runs into the logo")
            << QByteArray("<edit name=\"Edit4\" x=\"384\" y=\"64\" w=\"180\"/>\n<image name=\"Image1\" "
                          "picture=\"maker\" x=\"544\" y=\"56\" w=\"129\" "
                          "h=\"49\"/>")
            << u"test.xml:3: the text of \"Edit4\" runs into \"Image1\""_s;
        QTest::newRow("a text across a check box")
            << QByteArray("<checkbox name=\"CheckBox1\" x=\"72\" y=\"206\"/>\n"
                          "<label name=\"Label10\" x=\"80\" y=\"208\" text=\"als Gesamtleitung\"/>")
            << u"test.xml:4: the text of \"Label10\" crosses a line of \"CheckBox1\""_s;
        QTest::newRow("not a description at all")
            << QByteArray("<label name=\"Label1\" x=\"1\" y=\"1\" text=\"a\">")
            << u"test.xml:4: Opening and ending tag mismatch."_s;
    }
    void refusals()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // The reader must throw a TError; acceptance fails the row, and the message is compared
        // whole.
        try {
            Read(body);
            QFAIL("the description was accepted");
        } catch (const TError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    // A shared block: its items where the include stands, in its order, an item given inside the
    // include in the place of the block's item of that name; what the block brings is reported
    // at the include's line.
    void includeShared()
    {
        // The temporary folder and its files are removed when dir goes out of scope.
        QTemporaryDir dir;
        Write(dir.filePath(u"shared/block.xml"_s),
              "<block>\n"
              "<label name=\"Label2\" x=\"48\" y=\"64\" text=\"KN :\"/>\n"
              "<edit name=\"Edit1\" x=\"96\" y=\"64\" w=\"190\"/>\n"
              "<label name=\"Label66\" x=\"216\" y=\"1259\" w=\"460\" font=\"bold\" text=\"\" "
              "value=\"true\"/>\n"
              "</block>\n");
        Write(dir.filePath(u"page.xml"_s), "<page languages=\"de\">\n"
                                           "<label name=\"Label1\" x=\"48\" y=\"30\" text=\"Titel\"/>\n"
                                           "<include file=\"shared/block.xml\">\n"
                                           "<edit name=\"Edit1\" x=\"96\" y=\"64\" w=\"150\"/>\n"
                                           "</include>\n"
                                           "<label name=\"Label3\" x=\"48\" y=\"88\" text=\"Name :\"/>\n"
                                           "</page>\n");
        const TPageLayout layout = ReadPageDescription(dir.filePath(u"page.xml"_s), u"DE"_s);
        QStringList names;
        QList<int> lines;
        for (const TPageItem& item : layout.items) {
            names << item.name;
            lines << item.line;
        }
        // The block's items stand where the include stands, in the block's order, between Label1
        // and Label3.
        QCOMPARE(names, (QStringList{u"Label1"_s, u"Label2"_s, u"Edit1"_s, u"Label66"_s, u"Label3"_s}));
        QCOMPARE(lines, (QList<int>{2, 3, 4, 3, 6}));
        // The width is the 150 of the Edit1 given, not the block's 190; the height of 23 comes
        // with the edit.
        QCOMPARE(layout.Item(u"Edit1"_s)->geometry, QRect(96, 64, 150, 23));
        QCOMPARE(layout.Item(u"Label2"_s)->text, u"KN :"_s);
        // value="true" of the block's Label66 is read, and so is its bold font.
        QVERIFY(layout.Item(u"Label66"_s)->value);
        QVERIFY(layout.Item(u"Label66"_s)->bold);
        QVERIFY(!layout.Item(u"Label2"_s)->value);
    }

    // What the reader refuses of an include and of what a block holds, naming the file and line
    // at fault: the block's own where it says something wrong.
    void includeRefusals_data()
    {
        QTest::addColumn<QByteArray>("block"); // block.xml beside the description
        QTest::addColumn<QByteArray>("body");  // the description from its line 2
        // %1 is replaced by the temporary folder's path.
        QTest::addColumn<QString>("message");  // how it begins; "%1" is the folder
        const QByteArray label =
            "<block>\n<label name=\"Label2\" x=\"48\" y=\"64\" text=\"KN :\"/>\n</block>\n";
        QTest::newRow("include without a file")
            << label << QByteArray("<include/>") << u"%1/page.xml:2: <include> needs a \"file\""_s;
        QTest::newRow("a block that cannot be read")
            << label << QByteArray("<include file=\"none.xml\"/>")
            << u"%1/page.xml:2: the shared block \"none.xml\" cannot be read: "_s;
        QTest::newRow("an item given that the block has not")
            << label
            << QByteArray("<include file=\"block.xml\">\n<edit name=\"Edit9\" x=\"96\" y=\"64\" "
                          "w=\"190\"/>\n</include>")
            << u"%1/page.xml:3: \"Edit9\" is not an item of block.xml"_s;
        QTest::newRow("an include inside a block")
            << QByteArray("<block>\n<include file=\"other.xml\"/>\n</block>\n")
            << QByteArray("<include file=\"block.xml\"/>")
            << u"%1/block.xml:2: a shared block includes no other"_s;
        QTest::newRow("a block that is no <block>")
            << QByteArray("<page languages=\"de\"/>\n") << QByteArray("<include file=\"block.xml\"/>")
            << u"%1/block.xml:1: a shared block is one <block>"_s;
        QTest::newRow("a company line that is neither value nor text")
            << QByteArray("<block>\n<label name=\"Label66\" x=\"216\" y=\"1259\" text=\"\" "
                          "value=\"yes\"/>\n</block>\n")
            << QByteArray("<include file=\"block.xml\"/>")
            << u"%1/block.xml:2: \"value\" is true or false, not \"yes\""_s;
        QTest::newRow("a logo without its size")
            << QByteArray(
                   "<block>\n<image name=\"Image1\" picture=\"maker\" x=\"544\" y=\"56\"/>\n</block>\n")
            << QByteArray("<include file=\"block.xml\"/>") << u"%1/block.xml:2: <image> needs \"w\""_s;
        QTest::newRow("a footer rule of no width")
            << QByteArray("<block>\n<bevel name=\"Bevel19\" shape=\"top\" x=\"40\" y=\"1248\" "
                          "w=\"six\"/>\n</block>\n")
            << QByteArray("<include file=\"block.xml\"/>")
            << u"%1/block.xml:2: \"w\" is not a whole number of pixels: \"six\""_s;
        QTest::newRow("a block's item against the page rules, at the include")
            << QByteArray(
                   "<block>\n<label name=\"Label1\" x=\"16\" y=\"100\" text=\"Startdruck :\"/>\n</block>\n")
            << QByteArray("<include file=\"block.xml\"/>")
            << u"%1/page.xml:2: \"Label1\" is printed 4.8 mm from the left edge of the sheet, less than 5 mm"_s;
        QTest::newRow("a name of the block used again")
            << label
            << QByteArray(
                   "<include file=\"block.xml\"/>\n<label name=\"Label2\" x=\"48\" y=\"300\" text=\"b\"/>")
            << u"%1/page.xml:3: \"Label2\" is already on the page (line 2)"_s;
    }
    void includeRefusals()
    {
        QFETCH(QByteArray, block);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QTemporaryDir dir;
        Write(dir.filePath(u"block.xml"_s), block);
        Write(dir.filePath(u"page.xml"_s), "<page languages=\"de en fr\">\n" + body + "\n</page>\n");
        try {
            ReadPageDescription(dir.filePath(u"page.xml"_s), u"DE"_s);
            QFAIL("the description was accepted");
        } catch (const TError& e) {
            // The messages begin with the folder's path and may end with a reason, so only their
            // beginning is compared.
            const QString expected = message.arg(dir.path());
            QVERIFY2(e.message().startsWith(expected), qPrintable(e.message()));
        }
    }

    // A check as the gas tightness form declares it: the rows of the duration table with their
    // minutes, and the pressure the time is counted at.
    void checkRead()
    {
        const TPageLayout layout =
            Read("<checkbox name=\"CheckBox1\" x=\"100\" y=\"100\"/>\n"
                 "<checkbox name=\"CheckBox2\" x=\"100\" y=\"130\"/>\n"
                 "<checkbox name=\"CheckBox3\" x=\"100\" y=\"160\"/>\n"
                 "<chart name=\"Chart1\" x=\"100\" y=\"200\" w=\"300\" h=\"100\"/>\n"
                 "<check box=\"CheckBox1\" chart=\"Chart1\" rule=\"duration-by-row\" rows=\"CheckBox2:10 "
                 "CheckBox3:20.5\" unit=\"min\" pressure=\"150\" pressure-unit=\"hPa\"/>");
        QCOMPARE(layout.checks.size(), 1);
        const TPageCheck& check = layout.checks[0];
        QCOMPARE(check.rule, TCheckRule::DurationByRow);
        QCOMPARE(check.box, u"CheckBox1"_s);
        QCOMPARE(check.chart, u"Chart1"_s);
        QCOMPARE(check.line, 7);
        // rows is read as box:minutes pairs separated by spaces, and minutes may have a fraction.
        QCOMPARE(check.rows, (QList<QPair<QString, double>>{{u"CheckBox2"_s, 10}, {u"CheckBox3"_s, 20.5}}));
        QCOMPARE(check.pressure, 150.0);
        QCOMPARE(check.pressureUnit, u"hPa"_s);
    }

    // A signature's area: the room above its caption, ended by the rule signed on, begun right
    // of a text that reaches a little into the caption's column.
    void signaturePlaced_data()
    {
        QTest::addColumn<QByteArray>("above");
        QTest::addColumn<QRect>("area");
        // With nothing above it, the area is 40 pixels high, directly over the caption at (300,
        // 300), and 160 pixels wide.
        QTest::newRow("nothing above") << QByteArray() << QRect(300, 259, 160, 40);
        // The area moves up to end above the rule at y 294: its top is 253, so its last row is
        // 292.
        QTest::newRow("the line signed on")
            << QByteArray("<bevel name=\"Bevel1\" shape=\"top\" x=\"280\" y=\"294\" w=\"200\"/>")
            << QRect(300, 253, 160, 40);
        // The value ends at x 310, so the area begins at 314 and still ends at 460 (314 + 146).
        QTest::newRow("a value reaching into the column")
            << QByteArray("<label name=\"Label2\" x=\"190\" y=\"280\" w=\"120\" text=\"\"/>")
            << QRect(314, 259, 146, 40);
        // A text at y 250 lowers the area's top to 266; it still ends at 299 (266 + 33), as it
        // does with nothing above.
        QTest::newRow("a text above all of it")
            << QByteArray("<label name=\"Label2\" x=\"200\" y=\"250\" w=\"300\" text=\"\"/>")
            << QRect(300, 266, 160, 33);
    }
    void signaturePlaced()
    {
        QFETCH(QByteArray, above);
        QFETCH(QRect, area);
        const TPageLayout layout = Read(above + "\n<label name=\"Label1\" x=\"300\" y=\"300\" "
                                                "text=\"Unterschrift des Prüfers\"/>\n"
                                                "<signature caption=\"Label1\"/>");
        QCOMPARE(layout.signatures.size(), 1);
        QCOMPARE(layout.signatures[0].area, area);
    }

    // Every page as shipped keeps the page rules, in each language it is read for; all breaches
    // are listed.
    void shippedPagesKeepTheRules_data()
    {
        QTest::addColumn<QString>("formName");
        // The forms must be registered before their class names can be listed; mid(1) drops the
        // leading "T".
        RegisterReportForms();
        for (const QString& className : ReportFormClassNames())
            QTest::newRow(qPrintable(className.mid(1))) << className.mid(1);
    }
    void shippedPagesKeepTheRules()
    {
        QFETCH(QString, formName);
        // The description in the source tree, the file the build puts into the resources.
        const QString file = QStringLiteral(TQ5_FIXTURES "/../../../resources/reports/") +
                             PageDescriptionOf(formName).section(u'/', -1);
        QVERIFY(QFileInfo::exists(file));
        // Every breach is printed as a warning, so one run lists them all before the count fails
        // the row.
        const QStringList problems = DescriptionRuleProblems(file, PageLanguageOf(formName));
        for (const QString& problem : problems)
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), qPrintable(u"%1 breaches of the page rules"_s.arg(problems.size())));
    }

    // One description read for each language: texts, per-language places, sizes that follow
    // the texts, and the bindings.
    void languages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("editX");
        QTest::addColumn<int>("valueX");
        // valueX is 48, plus the width of Label2's text in that language (60, 69 or 76 pixels
        // here), plus 4, since Label3 stands after Label2.
        QTest::newRow("German") << u"DE"_s << u"Prüfbericht"_s << 96 << 48 + 60 + 4;
        QTest::newRow("English") << u"EN"_s << u"Test report"_s << 96 << 48 + 69 + 4;
        // x.fr gives Edit1 its own place in French.
        QTest::newRow("French") << u"FR"_s << u"Rapport d'essai"_s << 136 << 48 + 76 + 4;
    }
    void languages()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(int, editX);
        QFETCH(int, valueX);
        const TPageLayout page =
            Read("<label name=\"Label1\" x=\"48\" y=\"17\" size=\"12\" font=\"bold\" de=\"Prüfbericht\" "
                 "en=\"Test report\"\n"
                 "       fr=\"Rapport d'essai\"/>\n"
                 "<edit name=\"Edit1\" x=\"96\" x.fr=\"136\" y=\"64\" w=\"190\" maxlength=\"30\"/>\n"
                 "<label name=\"Label2\" x=\"48\" y=\"90\" de=\"Messung mit\" en=\"Measured with\" "
                 "fr=\"Mesure réalisée\"/>\n"
                 "<label name=\"Label3\" after=\"Label2\" y=\"90\" text=\"\"/>\n"
                 "<chart name=\"Chart1\" x=\"104\" y=\"120\" w=\"200\" h=\"100\"/>\n"
                 "<label name=\"Label4\" x=\"20\" y=\"120\" w=\"80\" text=\"\"/>\n"
                 "<checkbox name=\"CheckBox1\" x=\"20\" y=\"240\"/>\n<checkbox name=\"CheckBox2\" x=\"40\" "
                 "y=\"240\"/>\n"
                 "<fill item=\"Label3\" field=\"NR\"/>\n"
                 "<takeover chart=\"Chart1\" end-temperature=\"Label4\"/>\n"
                 "<group boxes=\"CheckBox1 CheckBox2\"/>\n<tick box=\"CheckBox2\"/>",
                 language);
        QCOMPARE(page.language, language);
        // Fills, take-overs, groups and ticks are bindings, not items, so eight items are read.
        QCOMPARE(page.items.size(), 8);
        QCOMPARE(page.items[0].text, title);
        QVERIFY(page.items[0].bold);
        QCOMPARE(page.items[0].points, 12.0);
        // The width follows the text as measured at 12 points bold.
        QCOMPARE(page.items[0].geometry.width(), PdfTextWidthPixels(title, 12, true));
        QCOMPARE(page.Item(u"Edit1"_s)->geometry, QRect(editX, 64, 190, 23));
        QCOMPARE(page.Item(u"Edit1"_s)->maxLength, 30);
        QCOMPARE(page.Item(u"Label3"_s)->geometry.left(), valueX);
        // Label4 gets its text from the take-over, so it is the only value label; Label3 is a fill
        // target.
        QCOMPARE(page.ValueLabels(), QStringList{u"Label4"_s});
        QCOMPARE(page.fills.size(), 1);
        QCOMPARE(page.groups, QList<QStringList>{(QStringList{u"CheckBox1"_s, u"CheckBox2"_s})});
        QCOMPARE(page.ticks, QStringList{u"CheckBox2"_s});
        QCOMPARE(page.window, QSize(792, 573));
        QCOMPARE(page.panel, QSize(763, 1500));
    }
};

TQ5_TEST(TPageDescriptionTest)
#include "tst_PageDescription.moc"
