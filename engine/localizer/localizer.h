#ifndef FWR_ENGINE_LOCALIZER_LOCALIZER_H
#define FWR_ENGINE_LOCALIZER_LOCALIZER_H

#include <QHash>
#include <QSharedPointer>
#include <QString>

class QTranslator;

// The process-wide translator of status and task texts. The catalogues
// "tesk_ja.qm" and "tesk_cn.qm" are loaded from the application directory on
// first use; localize() hands every text back unchanged.
class CLocalizer
{
public:
    static CLocalizer &getInstance();

    // The text unchanged; the language code is ignored.
    QString localize(const QString &language, const QString &text) const;
    // The text unchanged; the first argument (a session number) is ignored.
    QString localize(qint64 ignored, const QString &text) const;

    // The translation of text in the catalogue of language (context
    // "QObject"), or the text itself.
    QString translate(const QString &text, const QString &language) const;

    // Loads the Japanese, then the Chinese catalogue; true when both loaded.
    // Stops at the first one that cannot be loaded and logs one error naming it.
    bool loadTranslations();

    CLocalizer(const CLocalizer &) = delete;
    CLocalizer &operator=(const CLocalizer &) = delete;

private:
    CLocalizer();
    ~CLocalizer();

    QHash<QString, QSharedPointer<QTranslator>> m_translators;
};

#endif
