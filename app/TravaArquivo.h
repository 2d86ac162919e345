#pragma once
// The quotation in use, held by an advisory lock (flock) on its file while
// this program shows it: a second program that opens the same quotation is
// told so, and neither writes over the other's answers. The lock is the
// open file's, so it follows the file (not its name) and is let go when the
// holder ends, however it ends; programs that do not ask for it are not
// stopped by it.

#include <QString>

class TTravaArquivo {
public:
    TTravaArquivo() = default;
    ~TTravaArquivo();
    TTravaArquivo(TTravaArquivo&& other) noexcept;
    TTravaArquivo& operator=(TTravaArquivo&& other) noexcept;
    TTravaArquivo(const TTravaArquivo&) = delete;
    TTravaArquivo& operator=(const TTravaArquivo&) = delete;

    // Locks the file of that name; false when another holder has it. A file
    // that cannot be opened (gone, unreadable) is no one's to hold: true,
    // with nothing held, and the reading that follows gives the reason.
    bool Trava(const QString& arquivo);
    // Whether this lock holds that file (the same file on disk, whatever
    // the name it is reached by).
    bool Segura(const QString& arquivo) const;
    void Solta();

private:
    int FDescritor = -1;
};

// The message for a quotation another program holds.
QString MensagemArquivoEmUso(const QString& arquivo);
