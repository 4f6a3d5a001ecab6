#ifndef FWR_TESTS_VERSIONID_TESTUTIL_H
#define FWR_TESTS_VERSIONID_TESTUTIL_H

#include "engine/common/versionid/versionid.h"

#include "support/templogger.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>
#include <ostream>
#include <vector>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace vtest {

inline int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// One expected comparison: sign of compare(a, b).
struct Order
{
    const char *a;
    const char *b;
    int expected;
    bool withRevision = false;
};

// Checks the expected sign of a against b, and that b against a gives the
// opposite sign.
template <class T>
void expectOrders(const std::vector<Order> &cases)
{
    for (const Order &o : cases) {
        const T a{QString::fromUtf8(o.a)};
        const T b{QString::fromUtf8(o.b)};
        SCOPED_TRACE(QStringLiteral("\"%1\" vs \"%2\"%3")
                         .arg(o.a, o.b, o.withRevision ? " (revision)" : "")
                         .toStdString());
        EXPECT_EQ(sign(a.compare(&b, o.withRevision)), o.expected);
        EXPECT_EQ(sign(b.compare(&a, o.withRevision)), -o.expected) << "not symmetric";
    }
}

// Over every pair and triple of the texts: compare(a, b) = -compare(b, a),
// and a < b < c implies a < c (no cycles).
template <class T>
void expectConsistentOrder(const QStringList &texts, bool withRevision)
{
    std::vector<std::unique_ptr<T>> v;
    for (const QString &t : texts)
        v.emplace_back(new T(t));
    const int n = static_cast<int>(v.size());
    std::vector<std::vector<int>> c(n, std::vector<int>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            c[i][j] = sign(v[i]->compare(v[j].get(), withRevision));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(c[i][i], 0) << texts[i].toStdString();
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(c[i][j], -c[j][i])
                << "\"" << texts[i].toStdString() << "\" vs \"" << texts[j].toStdString() << "\"";
            if (c[i][j] >= 0)
                continue;
            for (int k = 0; k < n; ++k) {
                if (c[j][k] < 0) {
                    EXPECT_LT(c[i][k], 0)
                        << "\"" << texts[i].toStdString() << "\" < \"" << texts[j].toStdString()
                        << "\" < \"" << texts[k].toStdString() << "\"";
                }
            }
        }
    }
}

// Every text of an order table, once.
inline QStringList textsOf(const std::vector<Order> &cases, QStringList more = {})
{
    for (const Order &o : cases) {
        for (const char *t : {o.a, o.b}) {
            const QString s = QString::fromUtf8(t);
            if (!more.contains(s))
                more << s;
        }
    }
    return more;
}

// A logger writing synchronously into a temporary main log.
class MainLogFixture : public fwrtest::LoggedTest
{
protected:
    // The messages (from the marker on) of the error entries holding marker
    // that were logged since the last call.
    QStringList takeLogged(const char *marker)
    {
        const QStringList lines = log().split('\n');
        QStringList found;
        for (const QString &l : lines) {
            const int at = l.indexOf(QLatin1String(marker));
            if (at >= 0) {
                EXPECT_TRUE(l.startsWith(QLatin1String("[ERROR]"))) << l.toStdString();
                found << l.mid(at);
            }
        }
        const QStringList fresh = found.mid(m_seen[marker]);
        m_seen[marker] = found.size();
        return fresh;
    }

    std::map<std::string, int> m_seen;
};

} // namespace vtest

#endif
