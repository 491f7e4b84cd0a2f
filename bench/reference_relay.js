// The benchmark's reference: a small relay on Node's `ws` package doing the
// relay's work for the load generator's rooms: seats in the order of
// joining, each seat's keys kept (the host's all, another seat's only its
// game keys), one bundle a tick to every connection of every room, the
// screen hashes compared. All its rooms tick on one timer, as on one thread.
//   node bench/reference_relay.js --port PORT --rooms N --code-prefix P
'use strict';
const http = require('http');
const { WebSocketServer } = require('ws');

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const port = Number(args.port);
const roomCount = Number(args.rooms);
const prefix = args['code-prefix'];
const kTickNs = 65536n * 1000000000n / 1193182n;
const kSeats = 4;
const kHashEvery = 18;

class Room {
  constructor() {
    this.connections = new Map();  // socket -> seat (1 to 4, 0 watching)
    this.tick = 0;
    this.pending = [];
    this.seats = [];  // the host's game: each seat's aim and fire keys
    this.hashes = new Map();
    this.stopped = false;
  }
  freeSeat() {
    const taken = new Set(this.connections.values());
    for (let seat = 1; seat <= kSeats; ++seat) if (!taken.has(seat)) return seat;
    return 0;
  }
  join(socket, holder) {
    const seat = this.freeSeat();
    this.connections.set(socket, seat);
    socket.send(`welcome 2 ${seat === 0 ? 'watch' : seat} 12:00:00.00`);
    if (this.tick > 0) socket.send(`tick ${this.tick}`);
    socket.holder = holder;
    this.broadcast(this.holders());
  }
  holders() {
    const holders = ['-', '-', '-', '-'];
    for (const [socket, seat] of this.connections) if (seat > 0) holders[seat - 1] = socket.holder;
    return 'holders ' + holders.join(' ');
  }
  leave(socket) {
    const seat = this.connections.get(socket);
    this.connections.delete(socket);
    if (seat === 1) this.stop('the host left');
  }
  stop(reason) {
    if (this.stopped) return;
    this.stopped = true;
    this.broadcast(`stop ${this.tick} ${reason}`);
  }
  broadcast(message) {
    for (const socket of this.connections.keys()) socket.send(message);
  }
  receive(socket, text) {
    if (this.stopped) return;
    const words = text.split(' ');
    const seat = this.connections.get(socket);
    if (words[0] === 'key' && words.length === 2) {
      if (seat === 1 || this.keeps(seat, words[1])) this.pending.push(words[1]);
    } else if (words[0] === 'game' && seat === 1) {
      this.seats = [];
      for (let i = 2; i + 1 < words.length; i += 2) this.seats.push(words[i] + words[i + 1]);
    } else if (words[0] === 'hash' && words.length === 3) {
      const tick = Number(words[1]);
      if (tick % kHashEvery !== 0 || tick > this.tick) return;
      const first = this.hashes.get(tick);
      if (first === undefined) this.hashes.set(tick, words[2]);
      else if (first !== words[2]) this.stop(`the devices' games differ at tick ${tick}`);
    }
  }
  keeps(seat, key) {
    const keys = this.seats[seat - 1];
    return keys !== undefined && key.length === 1 && keys.toLowerCase().includes(key.toLowerCase());
  }
  step() {
    if (this.stopped) return;
    ++this.tick;
    const bundle = this.pending.length > 0 ? `tick ${this.tick} ${this.pending.join(' ')}` : `tick ${this.tick}`;
    this.pending = [];
    this.broadcast(bundle);
    for (const tick of this.hashes.keys()) if (tick + 256 * kHashEvery < this.tick) this.hashes.delete(tick);
  }
}

const rooms = new Map();
for (let i = 1; i <= roomCount; ++i) rooms.set(prefix + i, new Room());

const server = http.createServer((request, response) => {
  response.writeHead(404);
  response.end();
});
const sockets = new WebSocketServer({ noServer: true, perMessageDeflate: false, maxPayload: 512 });
server.on('upgrade', (request, socket, head) => {
  const room = rooms.get(request.url.slice(1));
  if (room === undefined) {
    socket.destroy();
    return;
  }
  sockets.handleUpgrade(request, socket, head, (ws) => {
    room.join(ws, request.socket.remoteAddress);
    ws.on('message', (data, binary) => {
      if (binary) ws.close(1008, 'binary message');
      else room.receive(ws, data.toString());
    });
    ws.on('close', () => room.leave(ws));
  });
});

// Every tick edge of the steady clock, each a tick of every room.
const start = process.hrtime.bigint();
let ticks = 0n;
function tick() {
  const now = process.hrtime.bigint();
  while (start + (ticks + 1n) * kTickNs <= now) {
    ++ticks;
    for (const room of rooms.values()) room.step();
  }
  const next = start + (ticks + 1n) * kTickNs - process.hrtime.bigint();
  setTimeout(tick, Math.max(0, Number(next / 1000000n)));
}
server.listen(port, '127.0.0.1', () => {
  console.error(`reference relay: listening on port ${port}`);
  tick();
});
process.on('SIGTERM', () => process.exit(0));
