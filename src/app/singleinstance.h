#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running program per user and profile: a second start hands over to the first, whose
// main window comes to the front, and ends instead of opening a second window on the same
// browser profile.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    // key names the profile the program runs on (its data folder).
    explicit SingleInstance(const QString &key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when another run of the program on the same key answered and was asked to come to
    // the front: this run should end. Otherwise this run becomes the one others hand over to.
    bool handOver();

    // The name both runs meet under: per user (the key lives in the user's folders) and per
    // profile, short enough for any local socket.
    static QString serverName(const QString &key);

signals:
    // A later start asked this run to show its window.
    void activationRequested();

private:
    QString m_name;
    QLocalServer *m_server = nullptr;
};
