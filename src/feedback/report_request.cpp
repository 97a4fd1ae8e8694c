/*
 * Carries the sender's callbacks, which run on its worker thread, over to the thread this object
 * lives in, where they become Qt signals. Queuing keeps their order, so Finished is the last
 * signal of an exchange.
 */
#include "feedback/report_request.h"

#include <QMetaObject>

namespace urbis::feedback {

// Each notification is queued to this object's thread; queued calls whose
// object is gone are dropped, and the destructor joins the worker first.
TReportRequest::TReportRequest(QObject* parent)
    : QObject(parent),
      m_sender({.started = [this] { QMetaObject::invokeMethod(this, [this] { emit Started(); }, Qt::QueuedConnection); },
                .error =
                    [this](int code, const std::string& message) {
                        // Copied into a QString captured by value, because the worker's string is
                        // only lent for the call and the queued lambda runs later.
                        QString text = QString::fromStdString(message);
                        QMetaObject::invokeMethod(this, [this, code, text] { emit Error(code, text); },
                                                  Qt::QueuedConnection);
                    },
                .response =
                    [this](const std::string& body) {
                        QString text = QString::fromUtf8(body);
                        QMetaObject::invokeMethod(this, [this, text] { emit Response(text); }, Qt::QueuedConnection);
                    },
                .finished =
                    [this](bool delivered) {
                        QMetaObject::invokeMethod(this, [this, delivered] { emit Finished(delivered); },
                                                  Qt::QueuedConnection);
                    }}) {}

TReportRequest::~TReportRequest() {
    // Cancelling first spares Join from waiting out a running transfer.
    m_sender.Cancel();
    m_sender.Join();
}

}  // namespace urbis::feedback
