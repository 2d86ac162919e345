// A message's attachments are read as the file layer reads a whole file:
// a name that is no regular file (a FIFO no program writes to, a device, a
// folder) is refused at once with the attachment named, never waited on
// nor read without end; a plain file goes in whole.

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "report/export/ppMimeMessage.h"
#include "report/foundation/ppSMTPCustom.h"
#include "report/foundation/ppTypes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(ppMimeMessage, AnAttachmentThatIsNoRegularFileIsRefusedAtOnce)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath(u"pipe.pdf"_qs);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString plain = folder.filePath(u"proposta.pdf"_qs);
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4 proposta");
    }
    const struct {
        QString Name;
        bool Read;
    } cases[] = {
        {fifo, false}, {u"/dev/zero"_qs, false}, {folder.path(), false}, {folder.filePath(u"none.pdf"_qs), false},
        {plain, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        TppEmailMessage message;
        message.SetFromAddress(u"vendas@fornecedor.example"_qs);
        message.GetToAddress()->Add(u"compras@prefeitura.example"_qs);
        message.GetAttachments()->Add(c.Name);
        try {
            const QByteArray built = TppMimeMessage::Build(message, u"seed"_qs);
            EXPECT_TRUE(c.Read);
            EXPECT_TRUE(built.contains(QByteArray("%PDF-1.4 proposta").toBase64()));
        } catch (const EEmailError& error) {
            EXPECT_FALSE(c.Read);
            EXPECT_TRUE(error.Message().contains(c.Name)) << error.Message().toStdString();
        }
    }
}
