#pragma once

// frmRequest: exams of one department (laboratory, x-ray, ultrasound) requested by code, opened
// by the search buttons of the clinical window's "&Send Requests" tab. "&Accept" copies the
// lines into the clinical window's orders grid and profile list; "&Exit" closes without copying.

#include "clinical/ExamEntry.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;

namespace orders { class ItemEntryGrid; }

namespace clinical {

class frmRequest : public QDialog {
    Q_OBJECT
public:
    frmRequest(db::Connection &connection, const QString &department, const QString &idNum, const ExamPricing &pricing,
               QList<RequestOrder> &orders, QList<ProfileMember> &profileList, QWidget *parent = nullptr);
    ~frmRequest() override;

    ExamEntryLines &lines() { return *lines_; }
    orders::ItemEntryGrid *grid() const { return grid_; }
    QLineEdit *totalBox() const { return txtGross; }
    // The request-details dialog; tests give the details without a window (nullopt: cancelled).
    void setDetailsProvider(std::function<std::optional<RequestDetails>(const CatalogueEntry &)> provider)
    {
        detailsProvider_ = std::move(provider);
    }
    void setAsk(ExamEntryAsk ask) { ask_ = std::move(ask); }

    void enterCell(int row, int column, const QString &text);
    void deleteLineKey(int row);   // F3
    void deleteLine();             // "&Delete"
    void acceptLines();            // "&Accept"

signals:
    // Orders of the clinical window were taken out (profile members): it shows its grid again.
    void ordersChanged();

private:
    void refresh();
    std::optional<RequestDetails> askDetails(const CatalogueEntry &exam);

    std::unique_ptr<ExamEntryLines> lines_;
    db::Connection &connection_;
    QString idNum_;
    orders::ItemEntryGrid *grid_ = nullptr;
    QLineEdit *txtGross = nullptr;
    ExamEntryAsk ask_;
    std::function<std::optional<RequestDetails>(const CatalogueEntry &)> detailsProvider_;
};

} // namespace clinical
