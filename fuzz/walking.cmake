# Walking's readers: walk box data and box matrices, with the paths walks take through them.
qm_fuzz(walking_boxes walking_boxes_fuzz.cpp DEPS zorbo_shell zorbo_actors)
