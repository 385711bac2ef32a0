#include "downloadswindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

DownloadRow::DownloadRow(const QString &target, QWidget *parent)
    : QWidget(parent)
    , m_target(target)
    , m_name(new QLabel(QFileInfo(target).fileName(), this))
    , m_state(new QLabel(QStringLiteral("正在开始…"), this))
    , m_progress(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setObjectName(QStringLiteral("DownloadRow"));
    m_state->setObjectName(QStringLiteral("DownloadState"));
    m_cancel->setObjectName(QStringLiteral("DownloadCancel"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setToolTip(target);
    m_progress->setRange(0, 100);
    auto *openFolder = new QPushButton(QStringLiteral("打开文件夹"), this);
    auto *layout = new QHBoxLayout(this);
    auto *text = new QVBoxLayout;
    text->addWidget(m_name);
    text->addWidget(m_progress);
    text->addWidget(m_state);
    layout->addLayout(text, 1);
    layout->addWidget(m_cancel);
    layout->addWidget(openFolder);
    connect(m_cancel, &QPushButton::clicked, this, &DownloadRow::cancelRequested);
    connect(openFolder, &QPushButton::clicked, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_target).absolutePath()));
    });
}

DownloadRow::~DownloadRow() = default;

void DownloadRow::showProgress(qint64 received, qint64 total, double bytesPerSecond)
{
    const QLocale locale;
    const QString speed = locale.formattedDataSize(qint64(bytesPerSecond)) + QStringLiteral("/秒");
    if (total > 0) {
        const int percent = int(received * 100 / total);
        // A transfer may start without a known size (the busy bar) and learn it later.
        m_progress->setRange(0, 100);
        m_progress->setValue(percent);
        m_state->setText(
            QStringLiteral("%1% · %2 / %3 · %4")
                .arg(percent)
                .arg(locale.formattedDataSize(received), locale.formattedDataSize(total), speed));
    } else {
        m_progress->setRange(0, 0);
        m_state->setText(QStringLiteral("%1 · %2").arg(locale.formattedDataSize(received), speed));
    }
}

void DownloadRow::showFinished(const QString &state)
{
    m_progress->setRange(0, 100);
    m_progress->setValue(state == u"已完成" ? 100 : m_progress->value());
    m_state->setText(state);
    m_cancel->setEnabled(false);
    m_finished = true;
}

QString DownloadRow::state() const
{
    return m_state->text();
}

DownloadsWindow::DownloadsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_rows(new QVBoxLayout)
{
    setObjectName(QStringLiteral("DownloadsWindow"));
    setWindowTitle(QStringLiteral("下载 - %1").arg(QGuiApplication::applicationDisplayName()));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_rows);
    layout->addStretch();
    resize(520, 160);
}

DownloadsWindow::~DownloadsWindow() = default;

QList<int> downloadRowsToDrop(const QList<bool> &finished, int keep)
{
    QList<int> drop;
    qsizetype left = finished.size();
    for (qsizetype i = finished.size() - 1; i >= 0 && left > keep; --i) {
        if (finished[i]) {
            drop.append(int(i));
            --left;
        }
    }
    return drop;
}

DownloadRow *DownloadsWindow::addRow(const QString &target)
{
    auto *row = new DownloadRow(target, this);
    m_rows->insertWidget(0, row);
    QList<DownloadRow *> rows;
    QList<bool> finished;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto *shown = qobject_cast<DownloadRow *>(m_rows->itemAt(i)->widget())) {
            rows.append(shown);
            finished.append(shown->isFinished());
        }
    }
    for (const int i : downloadRowsToDrop(finished, keptRows))
        delete rows[i];
    return row;
}
