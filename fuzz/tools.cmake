# rktool's readers of art and of built games: indexed PNGs, and the room pictures that
# `rktool dump --png` extracts from an index and a data file.
qm_fuzz(rktool_png rktool_png_fuzz.cpp DEPS rkwriters)
qm_fuzz(rktool_room_pictures rktool_room_pictures_fuzz.cpp DEPS rkwriters)
