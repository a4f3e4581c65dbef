"""The menu scene (build index 0): the main panel, the character shop, settings,
level select, loading, the review/update screens and the services."""

from make_scenes import (ACCENT, BLUE, DARK, GREEN, GREY, PANEL, RED, WHITE, button, comp, handler, label, obj,
                         panel, rect, stretch)

MENU = "Menu"  # the object that carries manuscript
SERVICES = "Services"
CANVAS = "Canvas"

# Panel indices of manuComponent. 4, 5 and 7 are fixed by the game's code.
MAIN, SHOP, SETTINGS, ABOUT, LOADING, LEVELS, STORE, ENTERING = range(8)

CAMERA_TILT = [19, 0, 0]

CHARACTERS = [
    {"name": "Worker", "color": [0.35, 0.22, 0.12, 1], "size": 1.0},
    {"name": "Soldier", "color": [0.62, 0.12, 0.1, 1], "size": 1.2},
    {"name": "Scout", "color": [0.15, 0.32, 0.55, 1], "size": 0.9},
]


def nav(count):
    return [handler(MENU, "manuscript", "game_controls", count)]


def call(operation, argument=None):
    return [handler(MENU, "manuscript", operation, argument)]


def stage():
    models = []
    anchors = []
    for i, c in enumerate(CHARACTERS):
        x = i * 6.0
        models.append(obj(f"Model{i}", position=[x, 0.0, 0], rotation=[0, 200, 0], active=(i == 0), components=[
            comp("CreatureVisual", color=c["color"], size=c["size"]),
            comp("Animator")]))
        # The camera anchor looks at its model from the front and a little above, with the
        # model just above the middle of the view: the shop's price and buttons go under it.
        anchors.append(obj(f"Anchor{i}", position=[x, 1.6, -4.2], rotation=CAMERA_TILT))
    pedestals = [obj(f"Pedestal{i}", position=[i * 6.0, -0.05, 0], components=[
        comp("MeshRenderer", mesh="cylinder", color=[0.55, 0.5, 0.42, 1], size=[2.4, 0.05, 2.4])]) for i in range(3)]
    # The camera circles each model, so the ground reaches past the fog on every side.
    ground = obj("Ground", position=[6, -0.1, 0], components=[
        comp("MeshRenderer", mesh="plane", color=[0.32, 0.45, 0.24, 1], size=[30, 1, 30])])
    return obj("Stage", children=[ground] + pedestals + models + anchors)


def main_panel():
    # The buttons stand in a column on the left, so the chosen creature shows in the
    # middle; the column fits between the title and the bottom row down to 800 x 600.
    x = 180
    return panel("Main", [
        label("Title", "Colony", (0.5, 1), (0, -100), (700, 100), font=84, color=ACCENT),
        label("Subtitle", "Keep your queen alive", (0.5, 1), (0, -170), (700, 44), font=30),
        button("Play", "Play", (0, 0.5), (x, 55), (280, 70), on_click=call("Game_Start"), color=GREEN, font=34),
        button("Levels", "Levels", (0, 0.5), (x, -20), (280, 60), on_click=nav(LEVELS)),
        button("Shop", "Characters", (0, 0.5), (x, -90), (280, 60), on_click=nav(SHOP)),
        button("Settings", "Settings", (0, 0.5), (x, -160), (280, 60), on_click=nav(SETTINGS)),
        button("Review", "Rate us", (0, 0), (150, 60), (220, 56), color=BLUE,
               on_click=[handler(SERVICES, "IARManager", "CallReview_or_Update", 1)]),
        button("Update", "Check for updates", (0, 0), (400, 60), (260, 56), color=BLUE,
               on_click=[handler(SERVICES, "IARManager", "CallReview_or_Update", 0)]),
        button("Quit", "Quit", (1, 0), (-130, 60), (200, 56), color=RED, on_click=call("On_Exit")),
        button("About", "About", (1, 1), (-110, -50), (170, 50), color=GREY, on_click=nav(ABOUT)),
    ], color=[0, 0, 0, 0])


def shop_panel():
    return panel("Shop", [
        # Headings sit below the banner ad at the top of the screen.
        label("Heading", "Choose your creature", (0.5, 1), (0, -105), (700, 60), font=40),
        button("Left", "<", (0, 0.5), (90, 0), (110, 110), on_click=call("countminus"), font=60),
        button("Right", ">", (1, 0.5), (-90, 0), (110, 110), on_click=call("countplus"), font=60),
        obj("PriceBox", components=[rect((0.5, 0), (0, 184), (200, 54)), comp("Image", color=DARK)], children=[
            label("Price", "0", (0.5, 0.5), (0, 0), (190, 50), font=32, color=ACCENT)]),
        button("Buy", "Buy", (0.5, 0), (0, 110), (260, 70), on_click=call("buyPlayer"), color=GREEN, font=32),
        button("Next", "Select", (0.5, 0), (0, 110), (260, 70), on_click=call("Select"), color=GREEN, font=32),
        obj("Wallet", components=[rect((1, 1), (-125, -50), (210, 56)), comp("Image", color=DARK)], children=[
            label("Coins", "0", (0.5, 0.5), (35, 0), (130, 50), font=30, color=ACCENT, align="center"),
            label("CoinsLabel", "Coins", (0, 0.5), (45, 0), (80, 40), font=20)]),
        obj("NotEnoughCoins", active=False, components=[rect((0.5, 1), (0, -185), (460, 70)),
                                                        comp("Image", color=[0.55, 0.1, 0.08, 0.92])], children=[
            label("Message", "Not enough coins", (0.5, 0.5), (0, 0), (440, 60), font=32)]),
        button("Back", "Back", (0, 1), (100, -50), (160, 56), on_click=nav(MAIN), color=GREY),
    ], color=[0, 0, 0, 0])


def settings_panel():
    def slider(name, caption, y, operation):
        return obj(name, components=[rect((0.5, 0.5), (60, y), (460, 40)),
                                     comp("Slider", value=1.0, color=ACCENT,
                                          on_value_changed=[handler(MENU, "manuscript", operation)])],
                   children=[label("Caption", caption, (0, 0.5), (-100, 0), (160, 40), font=30, align="right")])
    return panel("Settings", [
        label("Heading", "Settings", (0.5, 1), (0, -100), (600, 70), font=50),
        slider("Music", "Music", 60, "musiconn"),
        slider("Sound", "Sound", -30, "soundonn"),
        button("Back", "Back", (0.5, 0.5), (0, -160), (220, 60), on_click=nav(MAIN), color=GREY),
    ])


def about_panel():
    return panel("About", [
        label("Heading", "About Colony", (0.5, 1), (0, -100), (600, 70), font=50),
        label("Body", "Walk, climb, eat and fight for your colony.\nNine levels, three creatures.",
              (0.5, 0.5), (0, 40), (700, 140), font=28),
        button("Back", "Back", (0.5, 0.5), (0, -140), (220, 60), on_click=nav(MAIN), color=GREY),
    ])


def loading_panel():
    return panel("Loading", [
        label("Heading", "Loading", (0.5, 0.5), (0, 120), (600, 70), font=50),
        obj("BarBack", components=[rect((0.5, 0.5), (0, 20), (640, 36)), comp("Image", color=DARK)], children=[
            obj("Bar", components=[stretch(), comp("Image", color=ACCENT, fill_amount=0.0)])]),
        label("Percent", "Percent... 0%", (0.5, 0.5), (0, -40), (400, 50), font=30),
        label("Prompt", "Touch the screen to continue", (0.5, 0.5), (0, -120), (700, 60), font=34, color=ACCENT,
              active=False),
    ], color=[0.05, 0.07, 0.05, 0.95])


def levels_panel():
    buttons = []
    for i in range(9):
        col, row = i % 3, i // 3
        buttons.append(button(f"Level{i}", f"Level {i + 1}", (0.5, 0.5), (-230 + col * 230, 110 - row * 100),
                              (200, 80), on_click=call("levelselector", i), interactable=(i == 0), font=30))
    return panel("Levels", [
        label("Heading", "Levels", (0.5, 1), (0, -100), (600, 70), font=50),
    ] + buttons + [
        button("Back", "Back", (0, 1), (100, -50), (160, 56), on_click=nav(MAIN), color=GREY),
        button("Shop", "Characters", (1, 1), (-120, -50), (200, 56), on_click=nav(SHOP)),
    ])


def modal(name, dialog):
    """A popup over a dimmed backdrop that takes every press, so the panels behind it
    cannot be pressed while it shows."""
    return obj(name, active=False, components=[stretch(), comp("Image", color=[0, 0, 0, 0.55]),
                                                comp("PointerBlocker")], children=[dialog])


def store_screens():
    update = modal("UpdateScreen", panel("Dialog", [
        label("Text", "A new version of Colony is out.", (0.5, 0.5), (0, 50), (620, 60), font=32),
        button("Update", "Update", (0.5, 0.5), (-120, -40), (200, 60),
               on_click=[handler(SERVICES, "IARManager", "OpenStoreLink")], color=GREEN),
        button("Later", "Later", (0.5, 0.5), (120, -40), (200, 60),
               on_click=[handler(SERVICES, "IARManager", "RemindMeLater")], color=GREY),
    ], full=False, size=(720, 240), color=DARK))
    current = modal("UpToDateScreen", panel("Dialog", [
        label("Text", "Colony is up to date.", (0.5, 0.5), (0, 40), (620, 60), font=32),
        button("Ok", "OK", (0.5, 0.5), (0, -40), (200, 60),
               on_click=[handler(SERVICES, "IARManager", "RemindMeLater")], color=GREEN),
    ], full=False, size=(720, 220), color=DARK))
    notice = obj("NoConnection", active=False, components=[
        rect((0.5, 0), (0, 140), (560, 70)), comp("Image", color=[0.5, 0.12, 0.1, 0.92]),
        comp("LegacyAnimation", clips=[{"name": "IsConnected", "length": 3.0}])], children=[
        label("Text", "No internet connection", (0.5, 0.5), (0, 0), (540, 60), font=30)])
    return [update, current, notice]


def entering_panel():
    return panel("Entering", [label("Text", "Loading...", (0.5, 0.5), (0, 0), (600, 80), font=44)],
                 color=[0.05, 0.07, 0.05, 1])


def build():
    panels = [main_panel(), shop_panel(), settings_panel(), about_panel(), loading_panel(), levels_panel(),
              panel("Store", [], color=[0, 0, 0, 0]), entering_panel()]
    # Only the main panel is up before the menu's start picks the one countMenu names.
    for p in panels[1:]:
        p["active"] = False
    canvas = obj(CANVAS, components=[comp("Canvas", render_mode="screen"), stretch()],
                 children=panels + store_screens())
    panel_paths = [f"{CANVAS}/{p['name']}" for p in panels]
    shop = f"{CANVAS}/Shop"
    manuscript = comp(
        "manuscript",
        manuComponent=panel_paths,
        camera_="MenuCamera",
        notenoughcoins=f"{shop}/NotEnoughCoins",
        left=f"{shop}/Left",
        right=f"{shop}/Right",
        buy=f"{shop}/Buy",
        Next=f"{shop}/Next",
        pricebox=f"{shop}/PriceBox",
        Players=[f"Stage/Model{i}" for i in range(3)],
        cube=[f"Stage/Anchor{i}" for i in range(3)],
        price=f"{shop}/PriceBox/Price",
        presentcoins=f"{shop}/Wallet/Coins",
        music_audisource="Audio/Music",
        sound_audiosource="Audio/Sound",
        music=f"{CANVAS}/Settings/Music",
        sound=f"{CANVAS}/Settings/Sound",
        buttonsound="sounds/click.wav",
        purchasing_sound="sounds/purchase.wav",
        # "Lock" counts the levels cleared so far: entry i is the button of level i + 1,
        # so clearing a level opens the next one. Level 1's button is always open.
        LockButton=[f"{CANVAS}/Levels/Level{i}" for i in range(1, 9)],
        Loading_bar=f"{CANVAS}/Loading/BarBack/Bar",
        cam_smooth=1.0,
        cam_divide=12.0,
        For_loading=f"{CANVAS}/Loading/Percent",
        loading_text=f"{CANVAS}/Loading/Prompt",
        Speed_rotate=12.0,
    )
    objects = [
        obj("Environment", components=[comp("Environment", fog_start=40.0, fog_end=120.0)]),
        obj("Settings", components=[comp("GeneralSettings")]),  # Escape reloads the menu, as in the game
        obj("MenuCamera", tag="MainCamera", position=[0, 1.6, -4.2], rotation=CAMERA_TILT,
            components=[comp("Camera", field_of_view=50.0)]),
        stage(),
        obj("Audio", children=[
            obj("Music", components=[comp("AudioSource", clip="sounds/music_menu.wav", loop=True)]),
            obj("Sound", components=[comp("AudioSource", play_on_awake=False)]),
        ]),
        # The ad manager's object is kept across scene changes: alone, so nothing else is.
        obj("Ads", components=[comp("AdManager")]),
        obj(SERVICES, components=[
            comp("PrivacyMenu"),
            comp("IARManager", popUpUpdateScreen=f"{CANVAS}/UpdateScreen", uptodateScreen=f"{CANVAS}/UpToDateScreen",
                 checkConnection=f"{CANVAS}/NoConnection"),
        ]),
        obj(MENU, components=[manuscript]),
        canvas,
    ]
    return {"format": 1, "objects": objects}
