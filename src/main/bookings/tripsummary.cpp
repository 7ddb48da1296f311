/*
 * Builds the Add Trip Summary window, which edits the trip results of a Booking row. A summary of
 * date, client, lake and trip type sits above three sections of typeable drop-downs and a Remarks
 * box, all bound to fields of Data1. Most drop-downs take fixed lists; Primary Species, Lure /
 * Bait and Lure Color take their entries from the Species, Lures and Lure Color tables. The
 * constructor's order carries dependencies: Data1 must exist before anything binds to it, and the
 * DataCombo boxes must exist before their row sources are set by name. The tables are opened last,
 * once every box is bound. Save refreshes the main window's bookings list.
 */
#include "main/bookings/tripsummary.h"

#include "app/services.h"
#include "app/windowfactories.h"
#include "data/datacombo.h"
#include "data/fixedlists.h"
#include "main/mainwindow/mainwindow.h"
#include "controls/windowparts.h"
#include "platform/messages.h"
#include "platform/textfit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorvik {

namespace {

// One label-and-box pair of the two-column layout.
struct Pair
{
    // name is the box's object name, label its caption, and field the Booking field the box is
    // bound to.
    const char* name;
    const char* label;
    const char* field;
    const QStringList* choices; // nullptr: fed by a reference table
};

// A bold label used as the heading of each section of boxes.
QLabel* sectionCaption(const QString& text, QWidget* parent)
{
    auto* caption = new QLabel(text, parent);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    return caption;
}

} // namespace

TripSummary::TripSummary(Services& services, QWidget* parent)
    : RowEditor(services, QStringLiteral("The trip results"), &MainWindow::refreshBookings, parent)
{
    controls::nameWindow(this, QLatin1String(kWindowName), QStringLiteral("Add Trip Summary"));

    QWidget* strip = createHeader();
    // Creates Data1 as well, which createSummary and createBoxes then bind to.
    const auto [dataSpecies, dataLure, dataColor] = makeDataSources(services);
    QWidget* summary = createSummary();
    auto [boxes, tabOrder] = createBoxes();
    // Must follow createBoxes, which creates DBCombo1 to DBCombo3; setRowSources finds them by
    // object name.
    setRowSources(dataSpecies, dataLure, dataColor);
    const auto [cancelButton, saveButton] = createLayout(strip, summary, boxes, tabOrder);
    // By now tabOrder also ends with Cancel and Save, which stackUnderStrip appended.
    applyTabOrder(tabOrder);
    openSources(dataSpecies, dataLure, dataColor);
    connectCommands(cancelButton, saveButton);

    // Width and height are given in twips.
    controls::placeCentred(this, 7020, 6795);
}

QWidget* TripSummary::createHeader()
{
    auto* instruction =
        new QLabel(QStringLiteral("Make a selection from the drop-down boxes or type in your own description."));
    QWidget* strip = controls::headerStrip(this, instruction, QStringLiteral(":/icons/weather-few-clouds-32.png"), true);
    return strip;
}

std::array<DataSource*, 3> TripSummary::makeDataSources(Services& services)
{
    createDataSource(QStringLiteral("Booking"));
    auto* dataSpecies = new DataSource(services.database, QStringLiteral("Species"), this);
    dataSpecies->setObjectName(QStringLiteral("DataSpecies"));
    auto* dataLure = new DataSource(services.database, QStringLiteral("Lures"), this);
    dataLure->setObjectName(QStringLiteral("DataLure"));
    auto* dataColor = new DataSource(services.database, QStringLiteral("Lure Color"), this);
    dataColor->setObjectName(QStringLiteral("DataColor"));
    return {dataSpecies, dataLure, dataColor};
}

QWidget* TripSummary::createSummary()
{
    // Summary for:
    auto* summary = new QGroupBox(QStringLiteral("Summary for:"), this);
    summary->setObjectName(QStringLiteral("Frame1"));
    auto* summaryGrid = new QGridLayout(summary);
    summaryGrid->setVerticalSpacing(2);
    summaryGrid->setContentsMargins(8, 2, 8, 4);
    struct Shown
    {
        const char* caption;
        const char* name;
        const char* field;
    };
    const Shown shown[] = {{"Trip Date:", "Label2", "Date"},
                           {"Client:", "Label3", "Name"},
                           {"Lake / River:", "Label4", "Lake"},
                           {"Type Trip:", "Label5", "Type"}};
    // Four values, two to a line: i=0 goes to row 0, columns 0–1; i=1 to row 0, columns 2–3; i=2
    // to row 1, columns 0–1; and i=3 to row 1, columns 2–3.
    for (int i = 0; i < 4; ++i) {
        auto* value = new QLabel(summary);
        value->setObjectName(QLatin1String(shown[i].name));
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 192));
        value->setPalette(palette);
        value->setMinimumWidth(120);
        // The values are labels, so these four fields are only shown here and cannot be typed
        // into.
        m_data1->bind(value, QLatin1String(shown[i].field));
        const int row = i / 2;
        const int column = (i % 2) * 2;
        auto* caption = new QLabel(QLatin1String(shown[i].caption), summary);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        summaryGrid->addWidget(caption, row, column);
        summaryGrid->addWidget(value, row, column + 1);
    }
    // Value columns 1 and 3 take the spare width, while the caption columns keep their natural
    // size.
    summaryGrid->setColumnStretch(1, 1);
    summaryGrid->setColumnStretch(3, 1);
    return summary;
}

std::pair<QGridLayout*, QList<QWidget*>> TripSummary::createBoxes()
{
    // The boxes in tab order; each section is a run of pairs laid out two to a line.
    const Pair weatherPairs[] = {{"Combo1", "Weather:", "Weather", &lists::weather()},
                                 {"Combo2", "Air Temp:", "Air Temp", &lists::airTemp()},
                                 {"Combo3", "Wind Direction:", "Wind Direction", &lists::windDirection()},
                                 {"Combo4", "Wind Speed:", "Wind Speed", &lists::windSpeed()}};
    const Pair fishingPairs[] = {{"Combo5", "Lake Area:", "Lake Area", &lists::lakeArea()},
                                 {"Combo6", "Depth Fished:", "Depth", &lists::depth()},
                                 {"Combo7", "Water Temp:", "Water Temp", &lists::waterTemp()},
                                 {"Combo8", "Water Color:", "Water Color", &lists::waterColor()},
                                 {"Combo9", "Structure:", "Structure", &lists::structure()},
                                 {"DBCombo1", "Primary Species:", "Species", nullptr},
                                 {"DBCombo2", "Lure / Bait:", "Lure", nullptr},
                                 {"DBCombo3", "Lure Color:", "Lure Color", nullptr}};
    const Pair caughtPairs[] = {{"Combo10", "Total Fish:", "Total Fish", &lists::totalFish()},
                                {"Combo11", "Big Fish:", "Big Fish", &lists::bigFish()},
                                {"Combo12", "Big Fish Weight:", "Weight", &lists::weight()},
                                {"Combo13", "Big Fish Length:", "Length", &lists::length()}};

    auto* boxes = new QGridLayout;
    boxes->setVerticalSpacing(3);
    boxes->setHorizontalSpacing(4);
    boxes->setColumnStretch(1, 1);
    boxes->setColumnStretch(3, 1);
    QList<QWidget*> tabOrder;
    int line = 0;
    auto addSection = [&](const QString& caption, const Pair* pairs, int count) {
        boxes->addWidget(sectionCaption(caption, this), line++, 0, 1, 4);
        for (int i = 0; i < count; ++i) {
            QComboBox* combo = nullptr;
            // With a fixed list, the box is a plain combo filled from it. With nullptr, the box is
            // a DataCombo whose entries come later from setRowSources.
            if (pairs[i].choices) {
                combo = new QComboBox(this);
                controls::makeTypeable(combo);
                combo->addItems(*pairs[i].choices);
            } else {
                auto* dataCombo = new DataCombo(this);
                controls::makeTypeable(dataCombo);
                combo = dataCombo;
            }
            combo->setObjectName(QLatin1String(pairs[i].name));
            combo->setMaxVisibleItems(13);
            fitComboToEntries(combo);
            auto* label = new QLabel(QLatin1String(pairs[i].label), this);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setBuddy(combo);
            const int column = (i % 2) * 2;
            boxes->addWidget(label, line, column);
            boxes->addWidget(combo, line, column + 1);
            if (i % 2 == 1)
                ++line;
            m_data1->bind(combo, QLatin1String(pairs[i].field));
            tabOrder << combo;
        }
    };
    addSection(QStringLiteral("Weather Conditions"), weatherPairs, 4);
    addSection(QStringLiteral("Fishing Conditions"), fishingPairs, 8);
    addSection(QStringLiteral("Fish Caught"), caughtPairs, 4);

    auto* remarks = new QPlainTextEdit(this);
    remarks->setObjectName(QStringLiteral("Text1"));
    // Tab moves on to the next control instead of inserting a tab, so focus can leave Remarks for
    // Cancel and Save.
    remarks->setTabChangesFocus(true);
    remarks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    remarks->setMinimumHeight(40);
    auto* remarksLabel = new QLabel(QStringLiteral("Remarks:"), this);
    remarksLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    remarksLabel->setBuddy(remarks);
    boxes->addWidget(remarksLabel, line, 0);
    boxes->addWidget(remarks, line, 1, 1, 3);
    // The Remarks line receives any extra height the window gets.
    boxes->setRowStretch(line, 1);
    m_data1->bind(remarks, QStringLiteral("Remarks"));
    tabOrder << remarks;
    return {boxes, tabOrder};
}

void TripSummary::setRowSources(DataSource* dataSpecies, DataSource* dataLure, DataSource* dataColor)
{
    // Each lookup relies on the object names set in createBoxes.
    findChild<DataCombo*>(QStringLiteral("DBCombo1"))->setRowSource(dataSpecies, QStringLiteral("Fish"));
    findChild<DataCombo*>(QStringLiteral("DBCombo2"))->setRowSource(dataLure, QStringLiteral("Bait"));
    findChild<DataCombo*>(QStringLiteral("DBCombo3"))->setRowSource(dataColor, QStringLiteral("Color"));
}

std::pair<QPushButton*, QPushButton*> TripSummary::createLayout(QWidget* strip, QWidget* summary, QGridLayout* boxes,
                                                                QList<QWidget*>& tabOrder)
{
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 2, 8, 6);
    body->setSpacing(4);
    body->addWidget(summary);
    body->addLayout(boxes, 1);
    return stackUnderStrip(strip, body, tabOrder);
}

void TripSummary::openSources(DataSource* dataSpecies, DataSource* dataLure, DataSource* dataColor)
{
    // The three reference tables are opened before Data1.
    for (DataSource* source : {dataSpecies, dataLure, dataColor})
        source->open();
    m_data1->open();
}

TripSummary::~TripSummary() = default;

QWidget* makeTripSummary(Services& services)
{
    // Created with no parent, so the window is top-level.
    return new TripSummary(services);
}

} // namespace quorvik
