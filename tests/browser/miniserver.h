#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP server on 127.0.0.1 inside the test, for the ways a server fails: it answers,
// holds connections without answering, or drops them; and it counts the requests it got.
class MiniServer final : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Serve,    // answers every request
        Stall,    // takes the request and never answers
        Drop,     // closes the connection as soon as the request is in
        DropPost, // answers GET, drops POST
    };

    Mode mode = Mode::Serve;
    // Pages of the test's own by path (without the query); every other path gets the standard page.
    QHash<QByteArray, QByteArray> pages;

    MiniServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets.append(socket);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    // Listens on port (0: a free one); false when it cannot.
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    // Stops listening and ends every connection: the server is gone.
    void close()
    {
        m_server.close();
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets))
            if (socket)
                socket->abort();
        m_sockets.clear();
    }
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path, quint16 port = 0) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port ? port : this->port()).arg(path));
    }
    // The paths (with their queries) of every request seen, in order.
    QList<QByteArray> paths() const
    {
        QList<QByteArray> seen;
        for (const auto &request : m_requests)
            seen << request.second;
        return seen;
    }
    // Requests seen with this method for this path (empty: any path).
    int count(const QByteArray &method, const QByteArray &path = {}) const
    {
        int n = 0;
        for (const auto &[m, p] : m_requests)
            n += m == method && (path.isEmpty() || p == path);
        return n;
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0 || buffer.size() > 1 << 20)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        if (start.size() < 2)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : lines)
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return; // the body is still coming
        const QByteArray method = start.at(0), path = start.at(1);
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        m_buffers.remove(socket);
        if (path != "/favicon.ico")
            m_requests.append({method, path});
        if (mode == Mode::Stall)
            return;
        if (mode == Mode::Drop || (mode == Mode::DropPost && method == "POST")) {
            socket->abort();
            return;
        }
        QByteArray page;
        if (const auto own = pages.constFind(path.split('?').first()); own != pages.cend())
            page = *own;
        else if (method == "POST")
            page = "<!doctype html><title>submitted " + body + "</title><p>ok";
        else
            page = "<!doctype html><meta charset=utf-8><title>ok " + path + "</title>"
                   "<body style='height:2000px'><div id=mark>served</div>"
                   "<form method=post action=/submit><input name=sample value=S1>"
                   "<button id=send>send</button></form><a id=next href=/next>next</a></body>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                      "Cache-Control: no-store\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(page.size()) + "\r\n\r\n" + page);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<std::pair<QByteArray, QByteArray>> m_requests;
};
