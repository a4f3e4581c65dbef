# The game's folders under src/, lowest first: a folder may include headers from the
# engine (src/platform) and from folders before it, never from one after it. The
# engine includes no game header, and only src/app knows the program.
set(COLONY_GAME_LAYERS core services navigation combat ai companions player mission menu utilities)
