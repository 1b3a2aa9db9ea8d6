# The objects' readers: room object blocks as room entry, drawing, lookups, flobjects and the
# inventory use them.
qm_fuzz(objects_room objects_room_fuzz.cpp DEPS zorbo_objects zorbo_platform_headless)
