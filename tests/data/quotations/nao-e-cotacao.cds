Prezado fornecedor,
segue em anexo a cotação.
