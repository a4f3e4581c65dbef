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

async function main() {
  const { server, address } = await startServer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'colony-chromium-'));
  const root = process.getuid && process.getuid() === 0;
  let context;
  const deadline = setTimeout(() => {
    console.error('test_web: gave up after 240 s');
    process.exit(1);
  }, 240000);
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: findChromium(),
      headless: true,
      chromiumSandbox: !root,
      args: ['--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync',
             '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'],
      viewport: { width: 960, height: 540 },  // the desktop figure in ./run test-web uses the same size
      hasTouch: true,
      isMobile: false,
    });
    const page = context.pages()[0] || (await context.newPage());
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
      await page.touchscreen.tap(Math.round(0.5 * 960), Math.round(0.635 * 540));  // "Accept"
      await page.waitForTimeout(3000);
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
