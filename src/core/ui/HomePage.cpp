/*
 * Lays out the home page as a grid of group boxes: an eight-value summary, the last erase date
 * with an optional note, the Live Update button, a tip and three link-styled buttons. The public
 * setters only change label texts, and each button click is passed on as one of the class's
 * signals, so the page holds no data beyond what it displays. Retranslate reloads every caption
 * from the message table; it runs once in the constructor and again on each LanguageChange event.
 * Summary values are addressed by index in the order of SummaryFields, which also gives each value
 * label its object name.
 */
#include "core/ui/HomePage.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/MessageTable.h"

namespace lumexa::core::ui {

namespace {
// Caption keys and object names of the summary values, in the order of SetSummaryValue.
constexpr std::array<std::pair<const char*, const char*>, SummaryValueCount> SummaryFields{{
    {"strLX_CAPTION534", "lblBrowsers"},
    {"strLX_CAPTION535", "lblWindows"},
    {"strLX_CAPTION517", "lblPlugins"},
    {"strLX_CAPTION545", "lblEmail"},
    {"strLX_CAPTION546", "lblObsoleteFiles"},
    {"strLX_CAPTION547", "lblDuplicateFiles"},
    {"strLX_CAPTION548", "lblBrokenShortcuts"},
    {"strLX_CAPTION549", "lblFilesShredder"},
}};
} // namespace

// Grid placement: the summary spans rows 0 and 1 of column 0, last erase sits at row 0 and Live
// Update at row 1 of column 1, the tip and the links share row 2, and the empty row 3 takes spare
// height.
THomePage::THomePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pageHome"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(22, 16, 22, 20);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(10);

    m_summary = new QGroupBox(this);
    m_summary->setObjectName(QStringLiteral("grpSummary"));
    auto* summary = new QGridLayout(m_summary);
    summary->setHorizontalSpacing(18);
    summary->setVerticalSpacing(6);
    // Each entry is a caption label with its value label directly below it.
    for (std::size_t i = 0; i < SummaryValueCount; ++i) {
        m_captions[i] = new QLabel(m_summary);
        m_captions[i]->setProperty("summaryCaption", true);
        // Values show "000000" until SetSummaryValue sets them.
        m_values[i] = new QLabel(QStringLiteral("000000"), m_summary);
        m_values[i]->setObjectName(QString::fromLatin1(SummaryFields[i].second));
        m_values[i]->setProperty("summaryValue", true);
        // Four entries fill each column, with two grid rows per entry; for i = 5 the caption goes
        // to row 2 and the value to row 3 of column 1.
        const int row = static_cast<int>(i % 4) * 2;
        const int column = static_cast<int>(i / 4);
        summary->addWidget(m_captions[i], row, column);
        summary->addWidget(m_values[i], row + 1, column);
    }
    // Spanning two rows puts the summary beside both the last erase box and the Live Update box.
    layout->addWidget(m_summary, 0, 0, 2, 1);

    m_lastErase = new QGroupBox(this);
    m_lastErase->setObjectName(QStringLiteral("grpLastErase"));
    auto* lastErase = new QVBoxLayout(m_lastErase);
    m_lastEraseDate = new QLabel(m_lastErase);
    m_lastEraseDate->setObjectName(QStringLiteral("lblLastEraseDate"));
    lastErase->addWidget(m_lastEraseDate);
    m_backgroundNote = new QLabel(m_lastErase);
    m_backgroundNote->setObjectName(QStringLiteral("lblBackgroundNote"));
    m_backgroundNote->setWordWrap(true);
    // Stays hidden until SetBackgroundNote receives non-empty text.
    m_backgroundNote->hide();
    lastErase->addWidget(m_backgroundNote);
    layout->addWidget(m_lastErase, 0, 1);

    m_liveUpdate = new QGroupBox(this);
    m_liveUpdate->setObjectName(QStringLiteral("grpLiveUpdate"));
    auto* liveUpdate = new QVBoxLayout(m_liveUpdate);
    m_runLiveUpdate = new QPushButton(m_liveUpdate);
    m_runLiveUpdate->setObjectName(QStringLiteral("btnLiveUpdate"));
    m_runLiveUpdate->setProperty("accent", true);
    m_runLiveUpdate->setCursor(Qt::PointingHandCursor);
    liveUpdate->addWidget(m_runLiveUpdate, 0, Qt::AlignLeft);
    layout->addWidget(m_liveUpdate, 1, 1);

    m_tipBox = new QGroupBox(this);
    m_tipBox->setObjectName(QStringLiteral("grpTip"));
    auto* tip = new QVBoxLayout(m_tipBox);
    m_tip = new QLabel(m_tipBox);
    m_tip->setObjectName(QStringLiteral("lblTip"));
    m_tip->setWordWrap(true);
    // Keeps at least 48 pixels for the tip, so the box keeps its height when the tip is short or
    // empty.
    m_tip->setMinimumHeight(48);
    m_tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    tip->addWidget(m_tip);
    layout->addWidget(m_tipBox, 2, 0);

    m_links = new QGroupBox(this);
    m_links->setObjectName(QStringLiteral("grpSupportLinks"));
    auto* links = new QVBoxLayout(m_links);
    links->setSpacing(0);
    // AddLink adds to m_links->layout(), so the layout created just above must exist before these
    // calls.
    m_supportHome = AddLink(m_links, QStringLiteral("lnkSupportHome"));
    m_faq = AddLink(m_links, QStringLiteral("lnkFaq"));
    m_supportTicket = AddLink(m_links, QStringLiteral("lnkSupportTicket"));
    layout->addWidget(m_links, 2, 1);

    // Column 0 receives three parts of the spare width to column 1's two; the stretch on the empty
    // row 3 keeps the boxes packed at the top.
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 2);
    layout->setRowStretch(3, 1);

    connect(m_supportHome, &QPushButton::clicked, this, &THomePage::SupportHomeClicked);
    connect(m_faq, &QPushButton::clicked, this, &THomePage::FaqClicked);
    connect(m_supportTicket, &QPushButton::clicked, this, &THomePage::SupportTicketClicked);
    connect(m_runLiveUpdate, &QPushButton::clicked, this, &THomePage::LiveUpdateClicked);
    Retranslate();
}

// Makes a flat button carrying the "link" property for the style sheet and appends it to the
// parent's layout, which the parent must already have.
QPushButton* THomePage::AddLink(QWidget* parent, const QString& objectName)
{
    auto* link = new QPushButton(parent);
    link->setObjectName(objectName);
    link->setProperty("link", true);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    parent->layout()->addWidget(link);
    return link;
}

void THomePage::SetSummaryValue(std::size_t index, const QString& text)
{
    // An index of SummaryValueCount or more is ignored.
    if (index < SummaryValueCount)
        m_values[index]->setText(text);
}

void THomePage::SetLastEraseDate(const QString& text)
{
    m_lastEraseDate->setText(text);
}

void THomePage::SetBackgroundNote(const QString& text)
{
    m_backgroundNote->setText(text);
    // Visibility follows the text, so an empty note is never shown as an empty line.
    m_backgroundNote->setVisible(!text.isEmpty());
}

QString THomePage::BackgroundNote() const
{
    // Returns the text last passed to SetBackgroundNote, or an empty string if none was.
    return m_backgroundNote->text();
}

void THomePage::SetTip(const QString& text)
{
    m_tip->setText(text);
}

void THomePage::Retranslate()
{
    m_summary->setTitle(QString::fromStdString(Msg("strLX_CAPTION544")));
    // Each caption's key is the first element of the SummaryFields pair at the same index as its
    // value label.
    for (std::size_t i = 0; i < SummaryValueCount; ++i)
        m_captions[i]->setText(QString::fromStdString(Msg(SummaryFields[i].first)));
    m_lastErase->setTitle(QString::fromStdString(Msg("strLX_CAPTION550")));
    m_tipBox->setTitle(QString::fromStdString(Msg("strLX_CAPTION551")));
    m_links->setTitle(QString::fromStdString(Msg("strLX_CAPTION552")));
    m_supportHome->setText(QString::fromStdString(Msg("strLX_CAPTION553")));
    m_faq->setText(QString::fromStdString(Msg("strLX_CAPTION554")));
    m_supportTicket->setText(QString::fromStdString(Msg("strLX_CAPTION506")));
    m_liveUpdate->setTitle(QString::fromStdString(Msg("strLX_CAPTION555")));
    m_runLiveUpdate->setText(QString::fromStdString(Msg("strLX_CAPTION556")));
}

void THomePage::changeEvent(QEvent* event)
{
    // Retranslates first and then passes the event on to QWidget's own handling.
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

} // namespace lumexa::core::ui
