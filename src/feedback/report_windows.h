// The error report's windows: the form "Сообщение об ошибке" where the user
// says what is wrong with a firm's entry, and the small window "Соединение"
// that sends it and shows how it went.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>

#include "feedback/report_form.h"
#include "feedback/report_sender.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace urbis::feedback {

class TReportRequest;

// The report server named by the user's settings (group "ReportServer",
// keys "Host" and "Port"); the local report server when unset.
TReportServer ReportServerFromSettings();

class TSendDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TSendDialogForm(QWidget* parent = nullptr);
    ~TSendDialogForm() override;

    // What the next showing sends, and where.
    void SetReport(const TReportServer& server, std::string body);
    bool Delivered() const { return m_delivered; }
    QStringList LogLines() const;
    QPushButton* Button() const { return m_button; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Log(const QString& line);
    void ButtonClick();
    void StopRequest();
    // The connection probe's answer: on, or a line saying what is missing.
    void Probed(TReachability reachability);

    QPlainTextEdit* m_log;
    QPushButton* m_button;
    TReportRequest* m_request;
    TReportServer m_server;
    std::string m_body;
    bool m_delivered = false;
    quint64 m_showing = 0;  // counts showings and stops, so that a late probe is dropped
};

class TSendBugForm : public QDialog {
    Q_OBJECT
public:
    explicit TSendBugForm(QWidget* parent = nullptr);

    QString FirmName;
    // Where reports go; read from the settings when the form is made.
    TReportServer Server;

    // The report as the form stands: ticked boxes carry their edit's text,
    // which is the prompt when nothing was typed.
    TReportForm Report() const;
    // The form is used modally: its loop hands a report over to the
    // connection window and comes back when the report did not go, so the
    // form's one modal session lasts until it closes.
    int exec() override;
    // The send button: refuses an empty form, otherwise ends this showing
    // of the form with the report for exec() to send.
    void Send();

    QCheckBox* Box(int item) const { return m_boxes[item]; }
    QLineEdit* Edit(int item) const { return m_edits[item]; }
    QPlainTextEdit* Comment() const { return m_comment; }
    TSendDialogForm* Connection() const { return m_connection; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPrompt(int item);

    QPlainTextEdit* m_about;
    std::array<QCheckBox*, ReportItemCount> m_boxes{};
    std::array<QLineEdit*, ReportItemCount> m_edits{};
    std::array<bool, ReportItemCount> m_promptShown{};
    bool m_returning = false;  // shown again after a report that did not go
    QPlainTextEdit* m_comment;
    QPushButton* m_send;
    QPushButton* m_close;
    TSendDialogForm* m_connection;
};

}  // namespace urbis::feedback
