#pragma once

#include "reports/page/TPageDescription.h"
#include "reports/TReportContext.h"

#include <QDate>
#include <QHash>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class TCheckMark;
class TSignature;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TChart;
class TImage;
struct TPrintedPage;

// The report base window. Every report form derives from it; its one own instance,
// "ReportMasterFrm", lives from start to end, is never shown and carries the translated captions
// that the main window copies into each report form it opens.
//
// A report form is its page description brought to life: the items are built on FrmPanel in
// page order, and what the description binds (test fields shown on show, value labels of chart
// take-overs, exclusive check boxes, boxes ticked on show) is carried out here.
class TReportMasterFrm : public QWidget
{
    Q_OBJECT
public:
    // The program's base instance "ReportMasterFrm".
    explicit TReportMasterFrm(QWidget* parent = nullptr);
    ~TReportMasterFrm() override;

    QWidget* FrmSheet = nullptr;
    QWidget* TopPanel = nullptr;
    QPushButton* PDFFrmBitBtn = nullptr;
    QPushButton* PDFSaveAsBitBtn = nullptr;
    QPushButton* MailBitBtn = nullptr;
    // Never shown: the translated messages when no mail program takes the report, or it refuses it.
    QLabel* NoMailProgramLabel = nullptr;
    QLabel* MailFailedLabel = nullptr;
    // Never shown: the translated start of the message when a PDF cannot be written where the user
    // chose.
    QLabel* PDFWriteErrorLabel = nullptr;
    // Never shown: the translated question before a chart takes over a test of another customer.
    QLabel* OtherCustomerLabel = nullptr;
    // Never shown: the translated question before a chart takes over a test of a type the report
    // is not made for ("%s" the test's type, then the report's).
    QLabel* OtherTypeLabel = nullptr;
    // Never shown: why the company data are asked for before the first PDF.
    QLabel* CompanyDataLabel = nullptr;
    QCheckBox* VorgabeSpeichernCheckBox = nullptr;
    // Ticks the boxes whose limits the taken-over tests meet; shown on pages with checks.
    QPushButton* TickFromTestBtn = nullptr;
    // Never shown: the translated words of the marks beside checked boxes, and the question before
    // a PDF is written with a ticked box that the readings contradict.
    QLabel* CheckMetLabel = nullptr;
    QLabel* CheckNotMetLabel = nullptr;
    QLabel* CheckUnknownLabel = nullptr;
    QLabel* ContradictionLabel = nullptr;
    // Never shown: the translated captions of the signing pad and the hint on a signature area.
    QLabel* SignClearLabel = nullptr;
    QLabel* SignTakeLabel = nullptr;
    QLabel* SignHintLabel = nullptr;
    TImage* EmptyImage = nullptr;
    QScrollArea* FrmScrollBox = nullptr;
    QWidget* FrmPanel = nullptr;

    const TPageLayout& Layout() const { return m_layout; }
    const TReportContext& Context() const { return m_context; }

    // The page's items by name; null when the page has none of that name and kind.
    QLabel* PageLabel(const QString& name) const;
    QLineEdit* PageEdit(const QString& name) const;
    QCheckBox* PageCheckBox(const QString& name) const;
    TChart* PageChart(const QString& name) const;
    TImage* PageImage(const QString& name) const;
    // The signature above a caption label ("Label55"); null when the page has none there.
    TSignature* PageSignature(const QString& caption) const;
    // A click on a signature area: the signing pad; what is taken over is the signature, signed now.
    void SignatureClick(const QString& caption);
    // The mark beside a checked box; null when the box has no check.
    TCheckMark* PageMark(const QString& box) const;

    // A check of the page held against what the charts took over and the entries hold now.
    TCheckResult CheckResult(const TPageCheck& check) const;
    // The figure of a result with its unit, in the page's language ("1020 hPa"), rounded to the
    // decimal places of the readings the check looked at where it is in their unit ("-0,2 mbar");
    // other figures (minutes, converted units) to two places; places it does not need left out.
    QString FigureText(const TCheckResult& result, const TPageCheck* check = nullptr) const;
    // What a box's checks say together: met when all are met, not met when one is not; the
    // figures of all.
    struct TBoxResult
    {
        TCheckState state = TCheckState::CannotTell;
        QStringList figures;
    };
    TBoxResult BoxResult(const QString& box) const;
    // The boxes the page checks, each once, in the order of their first check.
    QStringList CheckedBoxes() const;
    // "Aus Messung ankreuzen": ticks every box whose checks are met; unticks none.
    void TickFromTestBtnClick();
    // Before a PDF is written: true when no ticked box is contradicted by the readings, or when
    // the user, asked with each such box's text and figure, says Yes.
    bool ConfirmContradictions();

    // The base show sequence: language, entry fields emptied, page scrolled to its top, page fonts,
    // defaults restored, page number reset.
    void FormShow();
    // Saves the defaults when "Vorgabe speichern" is ticked.
    void FormHide();
    void FillCustomerBlock();
    void FillCompanyLines();
    void SetLogos();
    void PrepareChart(TChart* chart);
    // Plots the current test's readings. Throws the conversion error of a reading that cannot be
    // read; the points before it stay and the value axis keeps its range.
    void FillChart(TChart* chart);
    void SetPageFonts();
    void RestoreDefaults();
    void SaveDefaults();
    void ClearEntryFields();
    // What the page prints with what it holds now, gathered once from its items.
    TPrintedPage PrintedPage() const;
    void PlacePdf(const QString& target) const;
    // Writes the page as PDF into the data folder and opens it; shows an error instead when the
    // file cannot be written.
    void PDFFrmBitBtnClick();
    // Writes the same PDF to a file the user picks; the program never deletes that file.
    void PDFSaveAsBitBtnClick();
    // "Per E-Mail senden": writes the PDF into the documents folder under the name
    // ProposedPdfName() (a file the user keeps) and opens a new message of the user's mail program
    // with it attached, to the customer's mail address when the customer's data hold one. Without a
    // mail program the user is offered "PDF speichern unter…".
    void MailBitBtnClick();
    // The message's subject: catalogue title, customer's name, date of the report's test.
    QString MailSubject() const;
    // The address found in the data of the report's customer when it was shown; empty when none.
    const QString& CustomerMailAddress() const { return m_customerMail; }
    // The due date the page's result sets for the report's test (invalid when it sets none), and
    // storing it: run when the report is written.
    QDate DueDateFromResult() const;
    void RecordDueDate();
    // The name offered for it: catalogue title, the name of the report's customer and the date of
    // the test it took last (on show or by a chart), with the characters file systems refuse
    // replaced. The main window's selection at that moment does not count.
    QString ProposedPdfName() const;
    static QString SafeFileName(const QString& name);
    // The report's title in the user's language, as the report catalogue offers it; the form name
    // for a form the catalogue does not list. The window and its questions carry it.
    QString ReportTitle() const;
    // The names of the test types the report is made for, in the user's language, joined by " / ".
    QString ReportTestTypes() const;
    // The take-over of a chart of the page: the curve and the chart's value labels; errors shown.
    // A test of another customer than the report's, or of a type the report is not made for, is
    // taken only when the user says Yes.
    void ChartClick(const QString& chart);
    // The largest client area a form window takes: with its frame and title it fits a laptop's
    // screen at 150 % (see LargestClientSize); a taller page scrolls.
    static QSize MaxClientSize();

    // The PDF file a click on "PDF erzeugen" writes at a given moment: the data folder, the form
    // name from its eighth character on, "_", the time of day in the long time format without ":".
    QString PdfFileName(const QTime& time) const;
    // The time of day in the user's long time format.
    static QString LongTimeText(const QTime& time);

    // The pictures every page can show.
    static QImage MakerLogo();
    // The chart placeholder: the catalogue text split at its first "#" on two lines.
    static QImage PlaceholderPicture(const QString& text, int chartWidth);

protected:
    // A report form: its page description is read for its language and built on FrmPanel. Its
    // object name and title are the form name ("FRM_DE_BDTRGI2008").
    TReportMasterFrm(const QString& formName, const TReportContext& context, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    // A form still open when the program ends saves its defaults as closing it would.
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow(QSize client);
    void RememberCustomer();
    void RememberTest();
    QVariant CurrentCustomerKey() const;
    void ShowPage();
    void BindPage();
    void Tick(QCheckBox* box, bool ticked);
    void SetEditText(QLineEdit* edit, const QString& text) const;
    void ApplyGroups(QCheckBox* ticked);
    void BuildMarks();
    void BuildSignatures();
    void ShowMarks();
    void PlaceMark(TCheckMark* mark, const QString& box, const QList<QRect>& taken);
    // Before the first PDF of the run while the company data are still the sample: asks for them.
    void AskCompanyData();
    QString Field(const QString& table, const QString& field) const;
    QString Message(const QString& entry) const;
    template <class T> QList<T*> Numbered(const QString& prefix) const;
    template <class T> T* Find(const QString& name) const;

    TReportContext m_context;
    TPageLayout m_layout;
    bool m_shown = false;
    bool m_placed = false;
    // Whose report this is: the customer whose data filled the page, and the test taken last.
    QVariant m_customerKey;
    QString m_customerName;
    QString m_customerMail;
    QDate m_testDate;
    int m_testId = 0;
    // What each chart took over last, for the checks; empty until a chart is clicked.
    QHash<QString, TCheckReadings> m_readings;
    QHash<QString, TCheckMark*> m_marks;
    QHash<QString, TSignature*> m_signatures;
};
