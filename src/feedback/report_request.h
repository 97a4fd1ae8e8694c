// The report exchange as the windows see it: the worker's four
// notifications arrive as signals on the thread that owns this object.
#pragma once

#include <QObject>
#include <QString>

#include "feedback/report_sender.h"

namespace urbis::feedback {

class TReportRequest : public QObject {
    Q_OBJECT
public:
    explicit TReportRequest(QObject* parent = nullptr);
    // Aborts and joins the worker before the object (and whoever listens
    // to it) goes.
    ~TReportRequest() override;

    TReportSender::TStart Start(const TReportServer& server, std::string body) {
        return m_sender.Start(server, std::move(body));
    }
    void Cancel() { m_sender.Cancel(); }
    void Join() { m_sender.Join(); }
    bool Running() const { return m_sender.Running(); }

signals:
    void Started();
    void Error(int code, const QString& message);
    void Response(const QString& body);
    void Finished(bool delivered);

private:
    TReportSender m_sender;
};

}  // namespace urbis::feedback
