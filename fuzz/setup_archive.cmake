# Setup's installer archives: the explode decoder (with our implode round trip as a second check)
# and the archive reader over parts cut from the input.
qm_fuzz(explode explode_fuzz.cpp DEPS setup_archive rkwriters)
qm_fuzz(archive archive_fuzz.cpp DEPS setup_archive)
