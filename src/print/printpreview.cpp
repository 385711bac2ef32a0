#include "printpreview.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "printchoice.h"
#include "printpreviewpages.h"
#include "printpreviewrules.h"
#include "printsubmitter.h"
#include "userchoices.h"

using namespace Qt::StringLiterals;

namespace {

// The papers offered when the page leaves the paper to the user.
const QList<QPageSize::PageSizeId> offeredPapers = {
    QPageSize::A4, QPageSize::A5, QPageSize::A3, QPageSize::B5, QPageSize::Letter,
    QPageSize::Legal};

QString paperName(QPageSize::PageSizeId id)
{
    const QPageSize size(id);
    return u"%1（%2）"_s.arg(size.name(), paperSizeText(size.size(QPageSize::Point)));
}

} // namespace

PrintPreview::PrintPreview(const QByteArray &pdf, const QString &title,
                           const QPageLayout &requested, QWidget *parent)
    : QDialog(parent)
    , m_title(title)
    , m_document(new QPdfDocument(this))
    , m_pages(new PdfPageList(this))
    , m_printer(new QComboBox(this))
    , m_copies(new QSpinBox(this))
    , m_range(new QLineEdit(this))
    , m_paper(new QComboBox(this))
    , m_orientation(new QComboBox(this))
    , m_duplex(new QComboBox(this))
    , m_zoom(new QComboBox(this))
    , m_direct(new QCheckBox(this))
    , m_pageLabel(new QLabel(this))
    , m_status(new QLabel(this))
    , m_printButton(new QPushButton(tr("打印"), this))
    , m_saveButton(new QPushButton(tr("另存为 PDF…"), this))
    , m_closeButton(new QPushButton(tr("关闭"), this))
{
    setObjectName(u"PrintPreview"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    setWindowTitle(title.isEmpty() ? tr("打印预览")
                                   : tr("打印预览 - %1").arg(title));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    m_pages->setObjectName(u"PrintPages"_s);
    m_printer->setObjectName(u"PrinterChoice"_s);
    m_copies->setObjectName(u"Copies"_s);
    m_range->setObjectName(u"PageRange"_s);
    m_paper->setObjectName(u"PaperSize"_s);
    m_orientation->setObjectName(u"Orientation"_s);
    m_duplex->setObjectName(u"Duplex"_s);
    m_zoom->setObjectName(u"ZoomChoice"_s);
    m_direct->setObjectName(u"DirectPrintChoice"_s);
    m_direct->setToolTip(tr("以后此尺寸的纸张不再显示预览，直接打印一份到所选打印机（双面按打印机的默认设置）。"
                            "打印后窗口上方的提示可以恢复预览。"));
    m_direct->hide();
    m_pageLabel->setObjectName(u"PageNumber"_s);
    m_status->setObjectName(u"PrintStatus"_s);
    m_printButton->setObjectName(u"PrintButton"_s);
    m_saveButton->setObjectName(u"SaveAsPdf"_s);
    m_closeButton->setObjectName(u"ClosePreview"_s);

    m_copies->setRange(1, 999);
    m_range->setPlaceholderText(tr("全部（例如 1-3, 5）"));
    m_range->setClearButtonEnabled(true);
    m_orientation->addItem(tr("纵向"), int(QPageLayout::Portrait));
    m_orientation->addItem(tr("横向"), int(QPageLayout::Landscape));
    m_duplex->addItem(tr("打印机默认"), int(DuplexMode::PrinterDefault));
    m_duplex->addItem(tr("单面"), int(DuplexMode::OneSided));
    m_duplex->addItem(tr("双面（长边翻转）"), int(DuplexMode::LongEdge));
    m_duplex->addItem(tr("双面（短边翻转）"), int(DuplexMode::ShortEdge));
    m_zoom->addItem(tr("适合宽度"), 0.0);
    m_zoom->addItem(u"100%"_s, 1.0);
    m_zoom->addItem(u"200%"_s, 2.0);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    m_printButton->setDefault(true);

    // Each choice is one Alt+letter away, for people who print from the keyboard.
    auto *form = new QFormLayout;
    form->addRow(tr("打印机(&P)"), m_printer);
    form->addRow(tr("份数(&C)"), m_copies);
    form->addRow(tr("页码(&R)"), m_range);
    form->addRow(tr("纸张(&S)"), m_paper);
    form->addRow(tr("方向(&O)"), m_orientation);
    form->addRow(tr("双面(&D)"), m_duplex);
    form->addRow(tr("缩放(&Z)"), m_zoom);
    auto *side = new QVBoxLayout;
    side->addLayout(form);
    side->addWidget(m_direct);
    side->addWidget(m_pageLabel);
    side->addWidget(m_status);
    side->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_printButton);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_closeButton);
    side->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(side);

    loadPdf(pdf, requested);
    fillPrinterChoice();

    connect(m_pages, &PdfPageList::currentPageChanged, this, &PrintPreview::updatePageLabel);
    connect(m_zoom, &QComboBox::currentIndexChanged, this,
            [this] { m_pages->setZoom(m_zoom->currentData().toReal()); });
    connect(m_paper, &QComboBox::currentIndexChanged, this, &PrintPreview::choiceChanged);
    connect(m_orientation, &QComboBox::currentIndexChanged, this, &PrintPreview::choiceChanged);
    connect(m_range, &QLineEdit::textChanged, this, &PrintPreview::updatePrintable);
    connect(m_printer, &QComboBox::currentIndexChanged, this, &PrintPreview::updatePrintable);
    connect(m_printButton, &QPushButton::clicked, this, &PrintPreview::print);
    connect(m_saveButton, &QPushButton::clicked, this, &PrintPreview::saveAs);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::close);

    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen->availableSize();
    resize(std::min(1100, available.width() * 9 / 10), std::min(820, available.height() * 9 / 10));
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::loadPdf(const QByteArray &pdf, const QPageLayout &requested)
{
    m_pdf = pdf;
    m_requested = requested;
    m_pages->setDocument(nullptr);
    m_document->close();
    // QPdfDocument reads from the device while pages are drawn: it lives as long as the document.
    m_buffer = std::make_unique<QBuffer>();
    m_buffer->setData(m_pdf);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->load(m_buffer.get());
    const int pageCount = m_document->pageCount();
    m_paperFixed = !requested.isValid()
                   || (pageCount > 0 && documentSetsPaper(m_document->pagePointSize(0), requested));
    m_pages->setDocument(m_document);
    fillPaperChoice();
    updatePageLabel(0);
    updatePrintable();
    updateDirectChoice();
    if (pageCount == 0)
        showStatus(tr("无法显示打印内容：文档没有页面。"), true);
}

void PrintPreview::setPdf(const QByteArray &pdf, const QPageLayout &requested)
{
    m_relayoutPending = false;
    const int page = m_pages->currentPage();
    loadPdf(pdf, requested);
    m_pages->scrollToPage(page);
    if (m_paperFixed && requested.isValid())
        showStatus(tr("此网页指定了纸张尺寸，纸张和方向不能更改。"), false);
    else
        showStatus({}, false);
}

void PrintPreview::setRelayoutAvailable(bool available, const QString &reason)
{
    m_relayoutAvailable = available;
    if (!available && m_relayoutPending) {
        // The paper shown is the paper of the PDF in hand.
        m_relayoutPending = false;
        fillPaperChoice();
    }
    fillPaperChoice();
    updatePrintable();
    if (!reason.isEmpty())
        showStatus(reason, true);
}

void PrintPreview::fillPaperChoice()
{
    const QSignalBlocker paperBlock(m_paper);
    const QSignalBlocker orientationBlock(m_orientation);
    m_paper->clear();
    const QSizeF first = m_document->pageCount() > 0 ? m_document->pagePointSize(0) : QSizeF();
    if (m_paperFixed || !m_relayoutAvailable) {
        m_paper->addItem(tr("文档尺寸（%1）").arg(paperSizeText(first)));
        m_orientation->setCurrentIndex(first.width() > first.height() ? 1 : 0);
        m_paper->setEnabled(false);
        m_orientation->setEnabled(false);
        m_paper->setToolTip(m_paperFixed ? tr("此网页指定了纸张尺寸。") : QString());
        return;
    }
    for (QPageSize::PageSizeId id : offeredPapers)
        m_paper->addItem(paperName(id), int(id));
    int index = m_paper->findData(int(m_requested.pageSize().id()));
    if (index < 0) {
        m_paper->addItem(m_requested.pageSize().name(), int(m_requested.pageSize().id()));
        index = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(index);
    m_orientation->setCurrentIndex(m_requested.orientation() == QPageLayout::Landscape ? 1 : 0);
    m_paper->setEnabled(true);
    m_orientation->setEnabled(true);
    m_paper->setToolTip({});
}

void PrintPreview::fillPrinterChoice()
{
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    m_printer->clear();
    for (const QString &name : printers)
        m_printer->addItem(name, name);
    const QSizeF first = m_document->pageCount() > 0 ? m_document->pagePointSize(0) : QSizeF();
    const QString preferred =
        preselectedPrinter(first.isEmpty() ? QPageSize() : QPageSize(first, QPageSize::Point));
    const int index = m_printer->findData(preferred);
    if (index >= 0)
        m_printer->setCurrentIndex(index);
    if (printers.isEmpty()) {
        m_printer->addItem(tr("（没有打印机）"));
        m_printer->setEnabled(false);
        showStatus(tr("没有可用的打印机。可以另存为 PDF。"), true);
    }
    updatePrintable();
}

QPageLayout PrintPreview::wantedLayout() const
{
    QPageLayout layout = m_requested;
    const QVariant id = m_paper->currentData();
    if (id.isValid())
        layout.setPageSize(QPageSize(QPageSize::PageSizeId(id.toInt())));
    layout.setOrientation(QPageLayout::Orientation(m_orientation->currentData().toInt()));
    return layout;
}

void PrintPreview::choiceChanged()
{
    if (m_paperFixed || !m_relayoutAvailable || !m_requested.isValid())
        return;
    const QPageLayout wanted = wantedLayout();
    if (!needsNewPdf(m_paperFixed, m_requested, wanted))
        return;
    m_relayoutPending = true;
    updatePrintable();
    showStatus(tr("正在按新的纸张重新生成…"), false);
    emit layoutRequested(wanted);
}

void PrintPreview::updatePageLabel(int page)
{
    const int pages = m_document->pageCount();
    m_pageLabel->setText(pages > 0 ? tr("第 %1 页，共 %2 页").arg(page + 1).arg(pages)
                                   : QString());
}

void PrintPreview::updatePrintable()
{
    const bool rangeOk = parsePageRanges(m_range->text(), m_document->pageCount()).has_value();
    QPalette palette = m_range->palette();
    palette.setColor(QPalette::Text, rangeOk ? QApplication::palette().color(QPalette::Text)
                                             : QColor(Qt::red));
    m_range->setPalette(palette);
    m_range->setToolTip(rangeOk ? QString() : tr("页码无效：文档共 %1 页。").arg(m_document->pageCount()));
    const bool busy = m_submitter != nullptr || m_relayoutPending;
    m_printButton->setEnabled(rangeOk && !busy && m_printer->isEnabled()
                              && !m_printer->currentData().toString().isEmpty()
                              && m_document->pageCount() > 0);
    m_saveButton->setEnabled(!m_relayoutPending && !m_pdf.isEmpty());
    for (QWidget *choice : {static_cast<QWidget *>(m_copies), static_cast<QWidget *>(m_range),
                            static_cast<QWidget *>(m_duplex), static_cast<QWidget *>(m_direct)})
        choice->setEnabled(m_submitter == nullptr);
}

void PrintPreview::print()
{
    const auto ranges = parsePageRanges(m_range->text(), m_document->pageCount());
    const QString printer = m_printer->currentData().toString();
    if (!ranges || printer.isEmpty() || m_submitter)
        return;
    // The job reads its PDF from a file; the file lives until the job has ended.
    m_jobFile = std::make_unique<QTemporaryFile>(QDir::temp().filePath(u"quorlims-print-XXXXXX.pdf"_s));
    if (!m_jobFile->open() || m_jobFile->write(m_pdf) != m_pdf.size() || !m_jobFile->flush()) {
        showStatus(tr("打印失败：无法写入临时文件。"), true);
        m_jobFile.reset();
        return;
    }
    m_jobFile->close();
    PrintRequest request;
    request.printerName = printer;
    request.pdfPath = m_jobFile->fileName();
    request.jobTitle = m_title.isEmpty() ? QGuiApplication::applicationDisplayName() : m_title;
    request.copies = m_copies->value();
    request.pageRanges = *ranges;
    const QSizeF first = m_document->pagePointSize(0);
    request.pageSize = QPageSize(first, QPageSize::Point);
    request.orientation =
        first.width() > first.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    request.duplex = DuplexMode(m_duplex->currentData().toInt());

    if (m_choices && !m_direct->isHidden()) {
        const QString key = paperChoiceKey();
        if (m_direct->isChecked())
            m_choices->setPrinterFor(key, printer);
        else if (!m_choices->printerFor(key).isEmpty())
            m_choices->setPrinterFor(key, {});
    }

    m_submitter = PrintSubmitter::submit(request, this);
    updatePrintable();
    showStatus(tr("正在发送到打印机“%1”…").arg(printer), false);
    connect(m_submitter, &PrintSubmitter::finished, this,
            [this, printer](PrintOutcome outcome, const QString &reason) {
                m_submitter->deleteLater();
                m_submitter = nullptr;
                m_jobFile.reset();
                updatePrintable();
                showStatus(printOutcomeText(outcome, reason, printer),
                           outcome == PrintOutcome::Failed);
                emit jobEnded(outcome, reason);
                if (m_closeWhenDone)
                    deleteLater();
                else if (outcome == PrintOutcome::Done)
                    close();
            });
}

void PrintPreview::saveAs()
{
    auto *dialog = new QFileDialog(this, tr("另存为 PDF - %1").arg(QGuiApplication::applicationDisplayName()));
    dialog->setObjectName(u"SaveAsPdfDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(u"pdf"_s);
    dialog->setNameFilter(tr("PDF 文件 (*.pdf)"));
    QString name = m_title;
    for (const QChar c : u"\\/:*?\"<>|"_s)
        name.replace(c, u'_');
    dialog->selectFile((name.trimmed().isEmpty() ? u"page"_s : name.trimmed().left(100)) + u".pdf"_s);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && out.write(m_pdf) == m_pdf.size() && out.commit())
            showStatus(tr("已保存：%1").arg(QDir::toNativeSeparators(file)), false);
        else
            showStatus(tr("无法保存到 %1：%2").arg(QDir::toNativeSeparators(file), out.errorString()), true);
    });
    dialog->open();
}

void PrintPreview::showStatus(const QString &text, bool problem)
{
    m_status->setText(text);
    m_status->setStyleSheet(problem ? u"color: #b00000;"_s : QString());
}

bool PrintPreview::isSubmitting() const
{
    return m_submitter != nullptr;
}

QString PrintPreview::statusText() const
{
    return m_status->text();
}

void PrintPreview::setChoices(UserChoices *choices)
{
    m_choices = choices;
    updateDirectChoice();
}

void PrintPreview::showNotice(const QString &text)
{
    showStatus(text, true);
}

QString PrintPreview::paperChoiceKey() const
{
    if (m_document->pageCount() == 0)
        return {};
    return paperKey(m_document->pagePointSize(0) * 25.4 / 72.0);
}

void PrintPreview::updateDirectChoice()
{
    const QString key = paperChoiceKey();
    if (!m_choices || key.isEmpty()) {
        m_direct->hide();
        return;
    }
    const QSizeF mm = m_document->pagePointSize(0) * 25.4 / 72.0;
    m_direct->setText(tr("以后此纸张（%1×%2 毫米）直接打印到此打印机")
                          .arg(qRound(mm.width()))
                          .arg(qRound(mm.height())));
    m_direct->setChecked(!m_choices->printerFor(key).isEmpty());
    m_direct->show();
}

void PrintPreview::closeEvent(QCloseEvent *event)
{
    if (m_submitter) {
        // The job keeps its file and this window's objects; the window goes when it has ended.
        m_closeWhenDone = true;
        hide();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void PrintPreview::reject()
{
    if (m_submitter) {
        m_closeWhenDone = true;
        hide();
        return;
    }
    QDialog::reject();
}
