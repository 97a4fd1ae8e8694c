#include "feedback/report_windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QThreadPool>
#include <QVBoxLayout>
#include <utility>

#include "feedback/report_request.h"

namespace urbis::feedback {

namespace {

// Shown through tr() where they are used.
const char* const kBoxCaptions[ReportItemCount] = {
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Ошибка в названии"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Ошибка в адресе"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Ошибочная рубрика"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Ошибка в телефоне"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Ошибка в названии сайта"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Ошибка в электронной почте")};
const char* const kPrompts[ReportItemCount] = {
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Укажите правильное название"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Укажите правильный адрес"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Укажите правильную рубрику"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Укажите правильный телефон"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Укажите правильный сайт"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Укажите правильный e-mail")};
const char* const kAbout[] = {
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Уважаемые пользователи!"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "С помощью данного сервиса Вы можете  принять полноценное"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "участие в формировании и поддержке  информации справочника в"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "актуальном состоянии."),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Если Вы заметили неточности или ошибки в информации, просим"),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "сообщить об этом нам, заполнив данную форму."),
    QT_TRANSLATE_NOOP("urbis::feedback::TSendBugForm", "Благодарим Вас за участие в жизни проекта!")};

// The result with which Send ends a showing of the form: the report is to go.
constexpr int kSendRequested = 2;

void SetTextColour(QLineEdit* edit, const QColor& colour) {
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, colour);
    edit->setPalette(palette);
}

}  // namespace

// A key that is not set falls back to the default in TReportServer. A port that does not read as a
// number becomes 0, since toInt returns 0 then.
TReportServer ReportServerFromSettings() {
    TReportServer server;
    QSettings settings;
    server.host = settings.value(QStringLiteral("ReportServer/Host"), QString::fromStdString(server.host))
                      .toString()
                      .toStdString();
    server.port = settings.value(QStringLiteral("ReportServer/Port"), server.port).toInt();
    return server;
}

// ---- the connection window -------------------------------------------------------------------

TSendDialogForm::TSendDialogForm(QWidget* parent)
    : QDialog(parent), m_log(new QPlainTextEdit), m_button(new QPushButton), m_request(new TReportRequest(this)) {
    setWindowTitle(tr("Соединение"));
    resize(396, 151);
    m_log->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_log);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button);
    layout->addLayout(buttons);
    m_button->setText(tr("Отмена"));
    connect(m_button, &QPushButton::clicked, this, &TSendDialogForm::ButtonClick);
    connect(m_request, &TReportRequest::Started, this, [this] {
        m_delivered = false;
        Log(tr("Отправляем запрос"));
    });
    connect(m_request, &TReportRequest::Error, this, [this](int code, const QString&) {
        m_delivered = false;
        Log(tr("Ошибка код: ") + QString::number(code));
    });
    connect(m_request, &TReportRequest::Response, this,
            [this](const QString& body) { m_delivered = body == QLatin1String("OK"); });
    connect(m_request, &TReportRequest::Finished, this, [this](bool) {
        if (m_delivered) {
            Log(tr("Запрос доставлен. Спасибо за помощь."));
            m_button->setText(tr("Готово"));
        } else {
            Log(tr("Запрос не доставлен"));
        }
    });
}

// Stops the worker while the log, the button and the request still exist; Qt deletes these
// children later, in the base destructor.
TSendDialogForm::~TSendDialogForm() { StopRequest(); }

void TSendDialogForm::SetReport(const TReportServer& server, std::string body) {
    m_server = server;
    m_body = std::move(body);
}

QStringList TSendDialogForm::LogLines() const { return m_log->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

void TSendDialogForm::Log(const QString& line) { m_log->appendPlainText(line); }

void TSendDialogForm::StopRequest() {
    // The transfer aborts at once; what the worker still queued for this
    // showing is dropped so that it cannot reach the next one.
    ++m_showing;  // a probe still under way answers no one
    m_request->Cancel();
    m_request->Join();
    QCoreApplication::removePostedEvents(m_request, QEvent::MetaCall);
}

void TSendDialogForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    StopRequest();
    m_log->clear();
    m_delivered = false;
    m_button->setText(tr("Отмена"));
    Log(tr("Проверка соединения с интернет"));
    // The probe may wait for a connection (and the name lookup before it
    // longer still), so it runs off the window's thread and the window
    // stays live: Cancel closes it at once. Its answer counts only for the
    // showing that asked (a closed or shown-again window drops it); the
    // application's pool finishes it before the program ends.
    TReportServer probe = m_server;
    probe.connectTimeout = std::min(probe.connectTimeout, std::chrono::milliseconds(5000));
    const quint64 showing = m_showing;
    QPointer<TSendDialogForm> self(this);
    QThreadPool::globalInstance()->start([self, probe, showing] {
        const TReachability reachability = ProbeReportServer(probe);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, showing, reachability] {
                if (self && self->m_showing == showing && self->isVisible()) self->Probed(reachability);
            },
            Qt::QueuedConnection);
    });
}

void TSendDialogForm::Probed(TReachability reachability) {
    switch (reachability) {
        case TReachability::Reachable: break;
        case TReachability::NoNetwork: Log(tr("Соединение с интернет отсутствует")); return;
        case TReachability::ServerUnreachable:
            // The network is up: only the publisher's server did not answer.
            Log(tr("Сервер сообщений об ошибках недоступен: %1").arg(QString::fromStdString(ServerAddressText(m_server))));
            return;
    }
    Log(tr("Соединение с интернет присутствует"));
    if (m_request->Start(m_server, m_body) == TReportSender::TStart::TooLarge) {
        Log(tr("Сообщение слишком длинное для отправки. Сократите его."));
        Log(tr("Запрос не доставлен"));
    }
}

// One button serves as both cancel and done. Before delivery it also aborts a transfer in
// progress, and the rejection tells Send to bring the form back.
void TSendDialogForm::ButtonClick() {
    if (m_delivered) {
        accept();
        return;
    }
    StopRequest();
    reject();
}

// ---- the report form -------------------------------------------------------------------------

TSendBugForm::TSendBugForm(QWidget* parent)
    : QDialog(parent),
      m_about(new QPlainTextEdit),
      m_comment(new QPlainTextEdit),
      m_send(new QPushButton(tr("Отправить"))),
      m_close(new QPushButton(tr("Закрыть"))),
      m_connection(new TSendDialogForm(this)) {
    Server = ReportServerFromSettings();
    setWindowTitle(tr("Сообщение об ошибке"));
    resize(432, 485);
    setMinimumSize(440, 397);
    // The lines are padded to look centred, as the text box shows them.
    QStringList about;
    int widest = 0;
    for (const char* line : kAbout) widest = std::max(widest, static_cast<int>(tr(line).size()));
    for (const char* line : kAbout) {
        QString text = tr(line);
        about << QString((widest - text.size()) / 2, QLatin1Char(' ')) + text;
    }
    m_about->setPlainText(about.join(QLatin1Char('\n')));
    m_about->setReadOnly(true);
    m_about->installEventFilter(this);
    // Seven whole lines, unwrapped, so the padding keeps them centred.
    m_about->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont small = m_about->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_about->setFont(small);
    m_about->setFixedHeight(QFontMetrics(small).lineSpacing() * 7 + 2 * m_about->frameWidth() + 12);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_about);
    auto* grid = new QGridLayout;
    for (int i = 0; i < ReportItemCount; ++i) {
        m_boxes[i] = new QCheckBox(tr(kBoxCaptions[i]));
        m_edits[i] = new QLineEdit;
        m_edits[i]->installEventFilter(this);
        grid->addWidget(m_boxes[i], i, 0);
        grid->addWidget(m_edits[i], i, 1);
    }
    layout->addLayout(grid);
    layout->addWidget(new QLabel(tr("Комментарий")));
    layout->addWidget(m_comment);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_send);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    connect(m_send, &QPushButton::clicked, this, &TSendBugForm::Send);
    connect(m_close, &QPushButton::clicked, this, &QDialog::close);
}

void TSendBugForm::ShowPrompt(int item) {
    m_edits[item]->setText(tr(kPrompts[item]));
    SetTextColour(m_edits[item], Qt::gray);
    m_promptShown[item] = true;
}

void TSendBugForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Back from a report that did not go: what the user typed stays.
    if (std::exchange(m_returning, false)) return;
    // A fresh showing clears the last report. The flag tested above was reset by its own test, so
    // it spares the typed text for one showing only.
    for (int i = 0; i < ReportItemCount; ++i) {
        ShowPrompt(i);
        m_boxes[i]->setChecked(false);
    }
    m_comment->clear();
}

bool TSendBugForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_about && event->type() == QEvent::FocusIn) {
        // The introduction is only for reading, so focus landing on it moves on to the send
        // button; returning false still lets the box handle the event.
        m_send->setFocus();
        return false;
    }
    for (int i = 0; i < ReportItemCount; ++i) {
        if (watched != m_edits[i]) continue;
        if (event->type() == QEvent::FocusIn) {
            // Entering an edit ticks its box even if nothing is typed. Leaving it empty brings the
            // prompt back but keeps the tick, so Report then carries the prompt as that item's
            // text.
            m_boxes[i]->setChecked(true);
            if (m_promptShown[i]) {
                m_edits[i]->clear();
                SetTextColour(m_edits[i], Qt::black);
                m_promptShown[i] = false;
            }
        } else if (event->type() == QEvent::FocusOut && m_edits[i]->text().isEmpty()) {
            ShowPrompt(i);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Items whose box is not ticked keep the value a new TReportForm gives them, even when their edit
// holds typed text.
TReportForm TSendBugForm::Report() const {
    TReportForm form;
    form.firmName = FirmName.toStdString();
    for (int i = 0; i < ReportItemCount; ++i)
        if (m_boxes[i]->isChecked()) form.items[i] = m_edits[i]->text().toStdString();
    form.comment = m_comment->toPlainText().toStdString();
    return form;
}

int TSendBugForm::exec() {
    // Hiding a dialog ends its modal loop, and a dialog shown again inside a
    // loop that is ending stays registered as modal after the loop has gone,
    // blocking every other window for good. So the form is hidden only by
    // ending its loop, and shown again only by a loop of its own.
    for (;;) {
        const int result = QDialog::exec();
        if (result != kSendRequested) return result;
        if (m_connection->exec() == QDialog::Accepted) {
            setResult(QDialog::Accepted);
            return QDialog::Accepted;
        }
        m_connection->hide();
        m_returning = true;
    }
}

void TSendBugForm::Send() {
    const TReportForm form = Report();
    if (!form.HasSomething()) {
        QMessageBox::critical(this, windowTitle(), tr("Заполните одно из полей для отправки запроса."));
        return;
    }
    // One ID for every attempt of this report, retries included.
    TReportForm withId = form;
    withId.reportId = NewReportId();
    m_connection->SetReport(Server, EncodeReportForm(withId));
    done(kSendRequested);
}

}  // namespace urbis::feedback
