/*
 * Holds a file by an exclusive flock on a descriptor that stays open as long as the lock is
 * wanted. Trava takes it, Solta or the destructor gives it up, and a move hands it over, with -1
 * meaning that nothing is held.
 */
#include "app/TravaArquivo.h"

#include "platform/rtl/Files.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

TTravaArquivo::~TTravaArquivo()
{
    Solta();
}

TTravaArquivo::TTravaArquivo(TTravaArquivo&& other) noexcept : FDescritor(std::exchange(other.FDescritor, -1)) {}

TTravaArquivo& TTravaArquivo::operator=(TTravaArquivo&& other) noexcept
{
    if (this != &other) {
        Solta();
        FDescritor = std::exchange(other.FDescritor, -1);
    }
    return *this;
}

TResultadoTrava TTravaArquivo::Trava(const QString& arquivo)
{
    // Whatever was held is given up first, even if the new file then cannot be taken.
    Solta();
    const QByteArray nome = QFile::encodeName(NativePath(arquivo));
    int descritor;
    // O_CLOEXEC keeps a started child process from inheriting the descriptor and with it the lock;
    // O_NONBLOCK keeps the open from waiting on a pipe. A call broken by a signal is repeated.
    do
        descritor = ::open(nome.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (descritor < 0 && errno == EINTR);
    if (descritor < 0)
        return TResultadoTrava::Tomada;
    int resultado;
    do
        resultado = ::flock(descritor, LOCK_EX | LOCK_NB);
    while (resultado != 0 && errno == EINTR);
    if (resultado == 0) {
        FDescritor = descritor;
        return TResultadoTrava::Tomada;
    }
    // A file system without locks (some network shares) cannot tell: the
    // quotation opens as it did before there were locks, held by no one.
    const int erro = errno;
    ::close(descritor);
    // The error was saved before close, which may overwrite errno.
    return erro == EWOULDBLOCK ? TResultadoTrava::EmUso : TResultadoTrava::SemTravas;
}

bool TTravaArquivo::Segura(const QString& arquivo) const
{
    struct stat seguro {};
    struct stat outro {};
    // Device and inode together identify the file, so a file replaced under the same name no
    // longer matches.
    return FDescritor >= 0 && ::fstat(FDescritor, &seguro) == 0 &&
           ::stat(QFile::encodeName(NativePath(arquivo)).constData(), &outro) == 0 && seguro.st_dev == outro.st_dev &&
           seguro.st_ino == outro.st_ino;
}

void TTravaArquivo::Solta()
{
    if (FDescritor >= 0)
        ::close(FDescritor);
    FDescritor = -1;
}

QString MensagemArquivoEmUso(const QString& arquivo)
{
    return QStringLiteral("O arquivo %1 está aberto em outra janela do Velmira. Feche-o lá antes de abri-lo ou "
                          "gravá-lo aqui.")
        .arg(arquivo);
}

QString MensagemSemTravas(const QString& arquivo)
{
    return QStringLiteral("A pasta do arquivo %1 não aceita travas: outra janela do Velmira que o abrir não será "
                          "impedida, e uma pode gravar por cima das respostas da outra.")
        .arg(arquivo);
}
