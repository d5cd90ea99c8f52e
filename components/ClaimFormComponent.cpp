/*
 * Reads, checks and saves the one CF4 claim-form row a visit has in Patient_Data..tbOPDClaimForm4,
 * and shows the modal window that edits it. loadClaimForm reads the row. claimFormMissingFields
 * checks that row against the required columns in kRequired, keyed through formFields.
 * saveClaimForm replaces the row inside a db::Transaction and writes an audit row with the old and
 * new values. ClaimFormEntry drives these with its connection_, idNum_ and stationId_, so the
 * connection must be set before either of its members is called.
 */
#include "components/ClaimFormComponent.h"

#include "core/Audit.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/Transaction.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>

namespace components {

namespace {

// Required fields: caption and column.
const struct {
    const char *caption;
    const char *column;
} kRequired[] = {{"Chief Complaint", "ChiefComplaint"},
                 {"History of Present Illness", "PresentIllness"},
                 {"Pertinent Findings", "PertinentFindings"},
                 {"Outcome of Treatment", "Outcome"}};

// Keys each field by its table column. The required check looks fields up by kRequired's column
// names, so a key that differs from those names makes that field always count as missing. The
// audit row receives the same map.
QVariantMap formFields(const ClaimForm4 &f)
{
    return {{QStringLiteral("ChiefComplaint"), f.chiefComplaint},
            {QStringLiteral("PresentIllness"), f.presentIllness},
            {QStringLiteral("PertinentFindings"), f.pertinentFindings},
            {QStringLiteral("CourseInTheWard"), f.courseInTheWard},
            {QStringLiteral("Outcome"), f.outcome}};
}

} // namespace

ClaimForm4 loadClaimForm(db::Connection &connection, const QString &idNum)
{
    // isnull turns a NULL column into an empty text. The admission number is trimmed before it is
    // bound.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select isnull(ChiefComplaint, ''), isnull(PresentIllness, ''), isnull(PertinentFindings, ''), "
                       "isnull(CourseInTheWard, ''), isnull(Outcome, '') from Patient_Data..tbOPDClaimForm4 where IDNum = ?"),
        {idNum.trimmed()});
    // A visit with no row yields a form of empty texts, so every required field then counts as
    // missing.
    if (rs.eof())
        return {};
    return {rs.field(0).toString(), rs.field(1).toString(), rs.field(2).toString(), rs.field(3).toString(),
            rs.field(4).toString()};
}

QStringList claimFormMissingFields(db::Connection &connection, const QString &idNum)
{
    const QVariantMap fields = formFields(loadClaimForm(connection, idNum));
    QStringList missing;
    // Whitespace-only text counts as empty. Captions come out in kRequired's order: a row with
    // only Chief Complaint and Outcome filled gives "History of Present Illness", "Pertinent
    // Findings". CourseInTheWard is not required.
    for (const auto &r : kRequired) {
        if (fields.value(QString::fromLatin1(r.column)).toString().trimmed().isEmpty())
            missing << QString::fromLatin1(r.caption);
    }
    return missing;
}

void saveClaimForm(db::Connection &connection, const QString &idNum, const QString &stationId, const ClaimForm4 &form)
{
    const QString id = idNum.trimmed();
    db::Transaction transaction(connection);
    db::Recordset visit = connection.openRecordset(
        QStringLiteral("select HospNum from Patient_Data..tbOutPatient where IDNum = ?"), {id});
    // Nothing is written unless the admission number is an out-patient visit.
    if (visit.eof())
        throw db::DbError({50000, QStringLiteral("Admission %1 is not an out-patient visit.").arg(id),
                           QStringLiteral("CF4 Entries"), QString()});
    // The hospital number is kept only for the audit row.
    const QString hospNum = visit.field(0).toString().trimmed();
    // The old values are read before the delete, so the audit records them (all empty for a first
    // save).
    const ClaimForm4 before = loadClaimForm(connection, id);
    // Delete-then-insert keeps at most one row per visit. UserID comes from the session and
    // UpdateDate from the server clock.
    connection.execute(QStringLiteral("delete from Patient_Data..tbOPDClaimForm4 where IDNum = ?"), {id});
    connection.execute(
        QStringLiteral("insert into Patient_Data..tbOPDClaimForm4 (IDNum, ChiefComplaint, PresentIllness, PertinentFindings, "
                       "CourseInTheWard, Outcome, StationID, UserID, UpdateDate) values (?, ?, ?, ?, ?, ?, ?, ?, getdate())"),
        {id, form.chiefComplaint, form.presentIllness, form.pertinentFindings, form.courseInTheWard, form.outcome,
         stationId, core::session().EmployeeCode});
    core::audit(connection, QStringLiteral("CF4 entries saved"), QStringLiteral("Patient_Data..tbOPDClaimForm4"), id,
                formFields(before), formFields(form), {hospNum, id});
    // Commits only after both the insert and the audit have succeeded.
    transaction.commit();
}

void ClaimFormEntry::showEntry()
{
    // Error 429 is raised before anything is read when no connection was set.
    if (!connection_)
        throw ComponentError(errors::CannotCreate, QStringLiteral("ClaimForm4.clsClaimEntry has no ActiveConnection."));
    const ClaimForm4 current = loadClaimForm(*connection_, idNum_);
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("frmClaimForm4"));
    dialog.setWindowTitle(title_.isEmpty() ? QStringLiteral("CF4 Entries") : title_);
    auto *form = new QFormLayout;
    // With tabChangesFocus, Tab moves to the next box instead of typing a tab character, which
    // matters for keys sent as "{Tab}".
    auto box = [&](const char *name, const QString &text) {
        auto *edit = new QPlainTextEdit(text);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setTabChangesFocus(true);
        edit->setMaximumHeight(70);
        return edit;
    };
    QPlainTextEdit *chief = box("txtChiefComplaint", current.chiefComplaint);
    QPlainTextEdit *illness = box("txtPresentIllness", current.presentIllness);
    QPlainTextEdit *findings = box("txtPertinentFindings", current.pertinentFindings);
    QPlainTextEdit *course = box("txtCourseInTheWard", current.courseInTheWard);
    auto *outcome = new QComboBox;
    outcome->setObjectName(QStringLiteral("cboOutcome"));
    outcome->addItems({QString(), QStringLiteral("IMPROVED"), QStringLiteral("RECOVERED"), QStringLiteral("HAMA"),
                       QStringLiteral("TRANSFERRED"), QStringLiteral("ABSCONDED"), QStringLiteral("EXPIRED")});
    // A non-editable combo box selects only an item matching the stored text. Any other stored
    // outcome leaves the blank first item selected, and that blank is what Save then writes.
    outcome->setCurrentText(current.outcome);
    form->addRow(QStringLiteral("Chief Complaint:"), chief);
    form->addRow(QStringLiteral("History of Present Illness:"), illness);
    form->addRow(QStringLiteral("Pertinent Findings:"), findings);
    form->addRow(QStringLiteral("Course in the Ward:"), course);
    form->addRow(QStringLiteral("Outcome of Treatment:"), outcome);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("&Save"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancel"));
    form->addRow(buttons);
    dialog.setLayout(form);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Saves straight from Save. On failure the message is shown and the dialog stays open with the
    // typed entries. It closes only after a successful save.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const ClaimForm4 entered{chief->toPlainText(), illness->toPlainText(), findings->toPlainText(),
                                 course->toPlainText(), outcome->currentText()};
        try {
            saveClaimForm(*connection_, idNum_, stationId_, entered);
        } catch (const std::exception &e) {
            core::showError(QStringLiteral("The CF4 entries could not be saved."), e, &dialog);
            return;
        }
        dialog.accept();
    });
    // Blocks until the entries are saved or the user cancels.
    dialog.exec();
}

bool ClaimFormEntry::ValidateRequirements()
{
    if (!connection_)
        throw ComponentError(errors::CannotCreate, QStringLiteral("ClaimForm4.clsClaimEntry has no ActiveConnection."));
    const QStringList missing = claimFormMissingFields(*connection_, idNum_);
    if (missing.isEmpty())
        return true;
    // The captions are joined with commas, e.g. "Please fill in: Chief Complaint, Outcome of
    // Treatment."
    core::MsgBox(QStringLiteral("The CF4 entries of this visit are incomplete. Please fill in: %1.")
                     .arg(missing.join(QStringLiteral(", "))),
                 core::MsgIcon::Warning, QStringLiteral("CF4 Entries"), core::MsgButtons::OK, QApplication::activeWindow());
    return false;
}

} // namespace components
