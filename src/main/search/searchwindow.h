#pragma once

#include "main/search/bookingfinder.h"

#include <QWidget>

class QLineEdit;
class QTableView;

namespace quorvik {

struct Services;
class FoundLinesModel;

// frmFind: finds the bookings whose field holds a word and lists each by its date and, in parentheses,
// its lake (with Customer, the client's name). It reads through a connection of its own, which it
// closes when it closes.
class SearchWindow final : public QWidget
{
    Q_OBJECT
public:
    explicit SearchWindow(Services& services, QWidget* parent = nullptr);
    ~SearchWindow() override;

    FoundLinesModel* lines() const { return m_lines; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void load();
    void search(const QString& field, const QString& shownField);
    void readFailed(const QString& error);

    Services& m_services;
    BookingFinder m_finder;
    FoundLinesModel* m_lines = nullptr;
    QLineEdit* m_word = nullptr;
    QTableView* m_list = nullptr;
    bool m_searched = false;
};

} // namespace quorvik
