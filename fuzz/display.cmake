# The display's readers: every strip codec, the z-plane codec, room images as a whole, wiz images.
qm_fuzz(display_strip display_strip_fuzz.cpp DEPS zorbo_display)
qm_fuzz(display_zplane display_zplane_fuzz.cpp DEPS zorbo_display)
qm_fuzz(display_room_image display_room_image_fuzz.cpp DEPS zorbo_display)
qm_fuzz(display_room_loader display_room_loader_fuzz.cpp DEPS zorbo_display fuzz_engine_fixture)
# Wiz images: hostile image globs drawn with every screen flag, captured and drawn back.
qm_fuzz(display_wiz display_wiz_fuzz.cpp DEPS zorbo_display fuzz_engine_fixture)
