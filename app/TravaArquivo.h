#pragma once
// The quotation in use, held by an advisory lock (flock) on its file while
// this program shows it: a second program that opens the same quotation is
// told so, and neither writes over the other's answers. The lock is the
// open file's, so it follows the file (not its name) and is let go when the
// holder ends, however it ends; programs that do not ask for it are not
// stopped by it.

#include <QString>

// What Trava found: the file held (or nothing there to hold), held by
// another, or on a file system that keeps no locks, where no one holds it
// and nothing keeps another window out.
enum class TResultadoTrava { Tomada, EmUso, SemTravas };

class TTravaArquivo {
public:
    TTravaArquivo() = default;
    ~TTravaArquivo();
    TTravaArquivo(TTravaArquivo&& other) noexcept;
    TTravaArquivo& operator=(TTravaArquivo&& other) noexcept;
    TTravaArquivo(const TTravaArquivo&) = delete;
    TTravaArquivo& operator=(const TTravaArquivo&) = delete;

    // Locks the file of that name. A file that cannot be opened (gone,
    // unreadable) is no one's to hold: Tomada, with nothing held, and the
    // reading that follows gives the reason.
    TResultadoTrava Trava(const QString& arquivo);
    // Whether this lock holds that file (the same file on disk, whatever
    // the name it is reached by).
    bool Segura(const QString& arquivo) const;
    void Solta();

private:
    int FDescritor = -1;
};

// The message for a quotation another program holds.
QString MensagemArquivoEmUso(const QString& arquivo);
// The message for a quotation whose file system keeps no locks.
QString MensagemSemTravas(const QString& arquivo);
