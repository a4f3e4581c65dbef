#!/usr/bin/env node
// The web build in headless Chromium: tools/web/test_web.js SITE_DIR [--keep DIR]
// Serves SITE_DIR on a loopback port (tools/web/serve.py), opens its pages in Debian's
// Chromium through Playwright's core, and checks what a player would see: the
// renderer's scene drawn on WebGL 2, judged by its pixels, and its median frame; then,
// where the game page was built, the game driven by touch events.
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');

const site = process.argv[2];
const keepAt = process.argv.indexOf('--keep');
const keep = keepAt > 0 ? process.argv[keepAt + 1] : null;
if (!site || !fs.existsSync(path.join(site, 'render_demo.html'))) {
  console.error('usage: test_web.js SITE_DIR [--keep DIR] (the site of ./run web-build)');
  process.exit(2);
}

// The page's size; the desktop figure in ./run test-web uses the same.
const width = 960;
const height = 540;

let passed = 0;
let failed = 0;
let skipped = 0;
function check(name, ok, detail) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${detail ? ' (' + detail + ')' : ''}`);
}

// Decodes an 8-bit RGB or RGBA PNG, as Chromium writes them.
function decodePng(buffer) {
  let pos = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (pos < buffer.length) {
    const length = buffer.readUInt32BE(pos);
    const type = buffer.toString('latin1', pos + 4, pos + 8);
    const body = buffer.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('png: only 8-bit, non-interlaced images');
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error('png: colour type ' + body[9]);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = v & 255;
    }
  }
  return { width, height, channels, pixels };
}

// The share of pixels in a box (fractions of the image) near a colour.
function shareNear(image, box, colour, tolerance) {
  const { width, height, channels, pixels } = image;
  let near = 0, all = 0;
  for (let y = Math.floor(box[1] * height); y < Math.floor(box[3] * height); y++) {
    for (let x = Math.floor(box[0] * width); x < Math.floor(box[2] * width); x++) {
      const i = (y * width + x) * channels;
      const d = Math.max(...colour.map((c, k) => Math.abs(pixels[i + k] - c)));
      if (d <= tolerance) near++;
      all++;
    }
  }
  return near / all;
}

function distinctColours(image) {
  const seen = new Set();
  const { pixels, channels } = image;
  for (let i = 0; i < pixels.length; i += channels * 7) seen.add((pixels[i] >> 3) << 10 | (pixels[i + 1] >> 3) << 5 | pixels[i + 2] >> 3);
  return seen.size;
}

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(__dirname, 'serve.py'), site, '--port', '0'], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (match) resolve({ server, address: match[0] });
    });
    server.on('exit', (code) => reject(new Error('the server stopped (' + code + ')')));
  });
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', 'command -v ' + name]).toString().trim();
    } catch (e) {
      // not this name
    }
  }
  throw new Error('no chromium on PATH (Debian package chromium)');
}

// The integer preferences in the page's store, as the game left them in the browser's
// storage: its files read from the page, opened with Python's SQLite.
let page = null;
async function storedPreferences() {
  const files = await page.evaluate(() => FS.readdir('/prefs').filter((n) => n !== '.' && n !== '..')
    .map((n) => [n, Array.from(FS.readFile('/prefs/' + n))]));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'colony-prefs-'));
  try {
    for (const [name, bytes] of files) fs.writeFileSync(path.join(dir, name), Buffer.from(bytes));
    const read = 'import json, sqlite3, sys\n' +
      'db = sqlite3.connect(sys.argv[1])\n' +
      'print(json.dumps({k: v for k, v in db.execute("SELECT key, value FROM prefs WHERE kind = 0")}))';
    return JSON.parse(execFileSync('python3', ['-c', read, path.join(dir, 'prefs.db')]).toString());
  } catch (error) {
    return { error: String(error.message || error) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  const { server, address } = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'colony-chromium-'));
  const root = process.getuid && process.getuid() === 0;
  let context;
  const deadline = setTimeout(() => {
    console.error('test_web: gave up after 600 s');
    process.exit(1);
  }, 600000);
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: findChromium(),
      headless: true,
      chromiumSandbox: !root,
      args: ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
      viewport: { width, height },  // the desktop figure in ./run test-web uses the same size
      hasTouch: true,
      isMobile: false,
    });
    page = context.pages()[0] || (await context.newPage());
    const log = [];
    page.on('console', (message) => log.push(message.text()));
    page.on('pageerror', (error) => log.push('page error: ' + error.message));

    const waitForLine = async (test, seconds) => {
      for (let waited = 0; waited < seconds * 1000; waited += 250) {
        const line = log.find(test);
        if (line) return line;
        if (log.some((l) => l.startsWith('page error'))) return null;
        await page.waitForTimeout(250);
      }
      return null;
    };

    // The renderer's scene on WebGL 2, judged by its pixels while it runs.
    await page.goto(address + 'render_demo.html');
    const renderer = await waitForLine((l) => l.startsWith('GL renderer:'), 60);
    check('the renderer runs on WebGL 2', renderer && renderer.includes('WebGL 2'), renderer || log.slice(-5).join(' | '));
    await page.waitForTimeout(3000);
    const shot = await page.screenshot();
    if (keep) fs.writeFileSync(path.join(keep, 'web_render_demo.png'), shot);
    const image = decodePng(shot);
    check('the scene fills the page', image.width === 960 && image.height === 540, `${image.width}x${image.height}`);
    const colours = distinctColours(image);
    check('the scene is drawn (many colours, not one clear colour)', colours > 40, colours + ' colours');

    // Its median frame over 300 frames.
    log.length = 0;
    await page.goto(address + 'render_demo.html?bench=300');
    const figure = await waitForLine((l) => l.startsWith('median frame time'), 150);
    check('the renderer times its frames in the page', !!figure, figure || log.slice(-5).join(' | '));
    if (figure) console.log('render_demo in Chromium: ' + figure);

    // The game, where it was built: the first run's terms dialog closed by a touch, and
    // still closed after a reload, so the preference store kept the answer.
    if (!fs.existsSync(path.join(site, 'colony.js'))) {
      skipped++;
      console.log('skipped: the game page (colony.js was not built)');
    } else {
      const started = (l) => l.includes('drawing with');
      const openGame = async (how) => {
        log.length = 0;
        await how();
        const line = await waitForLine(started, 60);
        await page.waitForTimeout(3000);
        return line;
      };
      const picture = async (name) => {
        const png = await page.screenshot();
        if (keep) fs.writeFileSync(path.join(keep, name), png);
        return decodePng(png);
      };
      const white = [247, 247, 242];
      const dialogBox = [0.32, 0.33, 0.68, 0.5];
      check('the game starts on WebGL 2', !!(await openGame(() => page.goto(address))), log.slice(-3).join(' | '));
      let shown = await picture('web_first_run.png');
      check('a first run shows the terms dialog', shareNear(shown, dialogBox, white, 12) > 0.6,
            'white share ' + shareNear(shown, dialogBox, white, 12).toFixed(2));
      const audio = () => page.evaluate(() => {
        const sdl = Module['SDL2'];
        return sdl && sdl.audioContext ? sdl.audioContext.state : 'none';
      });
      const audioBefore = await audio();
      await page.touchscreen.tap(Math.round(0.5 * 960), Math.round(0.635 * 540));  // "Accept"
      await page.waitForTimeout(3000);
      check('sound runs after the first touch', (await audio()) === 'running', `before ${audioBefore}, after ${await audio()}`);
      shown = await picture('web_accepted.png');
      check('a touch on Accept closes it', shareNear(shown, dialogBox, white, 12) < 0.05,
            'white share ' + shareNear(shown, dialogBox, white, 12).toFixed(2));
      check('the game reloads', !!(await openGame(() => page.reload())), log.slice(-3).join(' | '));
      shown = await picture('web_menu.png');
      check('after a reload the dialog stays closed (the store persisted)',
            shareNear(shown, dialogBox, white, 12) < 0.05, 'white share ' + shareNear(shown, dialogBox, white, 12).toFixed(2));
      // The menu's buttons in their colours: Play green, Levels orange, Quit red.
      const menu = [['Play', [0.04, 0.4, 0.2, 0.46], [77, 166, 77]], ['Levels', [0.04, 0.51, 0.2, 0.56], [237, 158, 46]],
                    ['Quit', [0.84, 0.89, 0.96, 0.94], [199, 64, 51]]];
      for (const [name, box, colour] of menu)
        check(`the menu shows ${name}`, shareNear(shown, box, colour, 30) > 0.5,
              'share ' + shareNear(shown, box, colour, 30).toFixed(2));

      // Level 1 played by touch to its cleared screen: the joystick held forward to the
      // berry ahead, then Eat held a moment, as a player would.
      const touch = await context.newCDPSession(page);
      const at = (fx, fy) => ({ x: Math.round(fx * width), y: Math.round(fy * height) });
      const send = (type, points) => touch.send('Input.dispatchTouchEvent', { type, touchPoints: points });
      const hold = async (where, seconds) => {
        await send('touchStart', [{ ...at(...where), id: 1 }]);
        await page.waitForTimeout(seconds * 1000);
        await send('touchEnd', []);
      };
      const tap = (where) => hold(where, 0.15);
      const levelBox = (i) => {  // the level list's buttons, three to a row
        const x = 0.5 + (-230 + (i % 3) * 230) / 1280, y = 0.5 - (110 - Math.floor(i / 3) * 100) / 720;
        return [x - 0.06, y - 0.04, x + 0.06, y + 0.04];
      };
      const accent = [237, 158, 46];
      const unlocked = (image, i) => shareNear(image, levelBox(i), accent, 30) > 0.5;
      await tap([0.14, 0.528]);  // "Levels"
      await page.waitForTimeout(1500);
      shown = await picture('web_levels.png');
      check('the level list opens, level 1 open and level 2 locked', unlocked(shown, 0) && !unlocked(shown, 1),
            `level 1 ${shareNear(shown, levelBox(0), accent, 30).toFixed(2)}, level 2 ${shareNear(shown, levelBox(1), accent, 30).toFixed(2)}`);
      log.length = 0;
      await tap([0.32, 0.347]);  // "Level 1"
      // The level loads behind "Touch the screen to continue", and a full-screen ad may
      // take the screen for a few seconds: touches until the controls show.
      const red = [199, 64, 51];
      const attackBox = [0.89, 0.8, 0.94, 0.87];
      let playing = false;
      for (let waited = 0; waited < 60 && !playing; waited++) {
        await page.waitForTimeout(1000);
        shown = decodePng(await page.screenshot());
        playing = shareNear(shown, attackBox, red, 30) > 0.5;
        if (!playing) await tap([0.5, 0.5]);
      }
      check('entering the game bakes its navigation mesh', log.some((l) => l.includes('no baked mesh')),
            log.filter((l) => l.includes('navigation mesh')).join(' | ') || 'no line about it');
      check('level 1 starts, its controls on the screen', playing, 'Attack share ' + shareNear(shown, attackBox, red, 30).toFixed(2));
      await page.waitForTimeout(1000);
      shown = await picture('web_level1.png');
      // Paused and resumed from the pause button in the top right corner.
      const resumeBox = [0.44, 0.4, 0.56, 0.44];
      await tap([1 - 62 / 1280, 50 / 720]);  // "II"
      await page.waitForTimeout(1500);
      shown = await picture('web_paused.png');
      check('the pause button shows the pause screen', shareNear(shown, resumeBox, [77, 166, 77], 30) > 0.5,
            'Resume share ' + shareNear(shown, resumeBox, [77, 166, 77], 30).toFixed(2));
      await tap([0.5, 0.5 - 60 / 720]);  // "Resume"
      await page.waitForTimeout(1500);
      shown = decodePng(await page.screenshot());
      check('Resume goes back to play', shareNear(shown, attackBox, red, 30) > 0.5 &&
            shareNear(shown, resumeBox, [77, 166, 77], 30) < 0.1, 'Attack share ' + shareNear(shown, attackBox, red, 30).toFixed(2));
      // The frame the browser gives the level, timed on the page while it plays.
      const frames = page.evaluate(() => new Promise((resolve) => {
        const times = [];
        let last = performance.now();
        const step = (now) => {
          times.push(now - last);
          last = now;
          if (times.length < 200) requestAnimationFrame(step);
          else resolve(times.sort((a, b) => a - b));
        };
        requestAnimationFrame(step);
      }));
      // The joystick held forward until "Eat" shows (it does near food), however fast the
      // page runs, then "Eat" held a moment.
      const green = [77, 166, 77];
      const eatBox = [0.75, 0.85, 0.83, 0.9];
      const stick = at(170 / 1280, 1 - 170 / 720);
      await send('touchStart', [{ ...stick, id: 1 }]);
      // Moves in steps, as a finger does, to a full push.
      for (let i = 1; i <= 5; i++) {
        await page.waitForTimeout(40);
        await send('touchMove', [{ x: stick.x, y: stick.y - Math.round((0.2 * height * i) / 5), id: 1 }]);
      }
      let nearFood = false;
      for (let waited = 0; waited < 100 && !nearFood; waited++) {
        shown = decodePng(await page.screenshot());
        nearFood = shareNear(shown, eatBox, green, 30) > 0.5;
      }
      if (keep) fs.writeFileSync(path.join(keep, 'web_near_food.png'), await page.screenshot());
      await send('touchEnd', []);
      check('walking forward brings the creature to the berry ("Eat" shows)', nearFood,
            'Eat share ' + shareNear(shown, eatBox, green, 30).toFixed(2));
      await page.waitForTimeout(300);
      await hold([1 - 270 / 1280, 1 - 90 / 720], 0.2);  // "Eat"
      const nextBox = [0.43, 0.48, 0.57, 0.52];  // "Next" on the cleared screen
      let cleared = false;
      for (let waited = 0; waited < 40 && !cleared; waited++) {
        await page.waitForTimeout(1000);
        shown = await picture('web_cleared.png');
        cleared = shareNear(shown, nextBox, green, 30) > 0.5;
      }
      check('walking to the berry and eating it clears level 1', cleared,
            'Next share ' + shareNear(shown, nextBox, green, 30).toFixed(2) + '; ' + log.slice(-3).join(' | '));
      const times = await frames;
      const work = await page.evaluate(() => (Module.colonyFrameWork || []).slice(-200).sort((a, b) => a - b));
      const figure = (list, share) => list.length ? list[Math.floor(list.length * share)].toFixed(2) : '?';
      console.log(`level 1 in Chromium: median frame ${figure(times, 0.5)} ms, p95 ${figure(times, 0.95)} ms ` +
                  `(the page's frames, at most 60 a second); the game's own work a frame: median ` +
                  `${figure(work, 0.5)} ms, p95 ${figure(work, 0.95)} ms`);

      // Cleared: the next level opens, and it stays open, with the reward, after a reload.
      await tap([0.5, 0.5]);  // "Next"
      await page.waitForTimeout(4000);
      check('the game reloads after a level', !!(await openGame(() => page.reload())), log.slice(-3).join(' | '));
      await tap([0.14, 0.528]);  // "Levels"
      await page.waitForTimeout(1500);
      shown = await picture('web_levels_after.png');
      check('after a reload level 2 is open', unlocked(shown, 1),
            'level 2 ' + shareNear(shown, levelBox(1), accent, 30).toFixed(2));
      const baked = await page.evaluate(() => {
        try { return FS.readdir('/cache/colony/navmesh').filter((n) => n.endsWith('.navmesh')); } catch (e) { return []; }
      });
      check('the baked navigation mesh is still there after the reload', baked.length > 0, baked.join(', ') || 'none');
      const stored = await storedPreferences();
      check('the store kept "Lock" at 1 (one level cleared)', stored.Lock === 1, JSON.stringify(stored));
      check('the store kept the coins of the reward', stored.coins >= 100, JSON.stringify(stored));

      // Turned to portrait, as a phone is: the game follows the new size.
      await page.setViewportSize({ width: 412, height: 860 });
      await page.waitForTimeout(3000);
      shown = await picture('web_portrait.png');
      check('turned to portrait, the page is drawn edge to edge', shown.width === 412 && distinctColours(shown) > 20,
            `${shown.width}x${shown.height}, ${distinctColours(shown)} colours`);
    }
  } finally {
    clearTimeout(deadline);
    if (context) await context.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed` + (skipped ? `, ${skipped} skipped` : ''));
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.error('test_web: ' + (error.stack || error));
  process.exit(1);
});
