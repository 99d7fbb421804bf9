import { test } from 'node:test';
import assert from 'node:assert/strict';
import { youtubeId, vimeoVideo, embedAddress, isMp4File } from '../../page/src/formats/video-address.js';

test('YouTube addresses in the forms the site hands out give their id; anything else none', () => {
  const id = 'aqz-KE-bpKQ';
  const accepted = [
    `https://www.youtube.com/watch?v=${id}`,
    `https://www.youtube.com/watch?list=PL0123456789&v=${id}&t=42s`,
    `http://youtube.com/watch?v=${id}`,
    `https://m.youtube.com/watch?v=${id}`,
    `https://youtu.be/${id}?si=abc`,
    `youtu.be/${id}`,
    ` https://www.youtube.com/embed/${id} `,
    `https://www.youtube-nocookie.com/embed/${id}`,
    `https://www.youtube.com/shorts/${id}`,
    `https://www.youtube.com/live/${id}`,
  ];
  for (const address of accepted) assert.equal(youtubeId(address), id, address);
  const refused = [
    '', 'youtube intro video', `https://www.youtube.com/watch?v=${id.slice(1)}`, `https://www.youtube.com/watch?v=${id}x`,
    'https://www.youtube.com/@channel', `https://www.youtube.com.evil.example/watch?v=${id}`,
    `https://evil.example/?u=youtube.com/watch?v=${id}`, `javascript:alert(1)//youtu.be/${id}`, `ftp://youtu.be/${id}`,
    `https://www.youtube.com/watch?v=${id} extra`, 'https://vimeo.com/76979871',
  ];
  for (const address of refused) assert.equal(youtubeId(address), null, address);
});

test('Vimeo addresses give their number, and the hash of an unlisted video', () => {
  const cases = [
    ['https://vimeo.com/76979871', { id: '76979871', hash: null }],
    ['vimeo.com/76979871/', { id: '76979871', hash: null }],
    ['https://player.vimeo.com/video/76979871?h=8272103f6e', { id: '76979871', hash: '8272103f6e' }],
    ['https://vimeo.com/76979871/8272103f6e', { id: '76979871', hash: '8272103f6e' }],
    ['https://vimeo.com/channels/staffpicks/76979871', { id: '76979871', hash: null }],
    ['https://vimeo.com/groups/shortfilms/videos/76979871', { id: '76979871', hash: null }],
    ['https://vimeo.com/staffpicks', null],
    ['https://vimeo.com.evil.example/76979871', null],
    ['https://youtu.be/aqz-KE-bpKQ', null],
  ];
  for (const [address, video] of cases) assert.deepEqual(vimeoVideo(address), video, address);
});

test('embed addresses: the service\'s own player, or a blank page', () => {
  assert.equal(embedAddress('youtube', 'https://youtu.be/aqz-KE-bpKQ'), 'https://www.youtube.com/embed/aqz-KE-bpKQ?autoplay=1');
  assert.equal(embedAddress('vimeo', 'https://vimeo.com/76979871/8272103f6e'),
    'https://player.vimeo.com/video/76979871?autoplay=1&h=8272103f6e');
  for (const [type, address] of [['youtube', 'youtube intro video'], ['vimeo', 'https://vimeo.com/x'], ['mp4', 'a.mp4']]) {
    assert.equal(embedAddress(type, address), 'about:blank', `${type} ${address}`);
  }
});

test('an MP4 file by its type, or by its name where the system named no type', () => {
  const cases = [
    ['clip.mp4', 'video/mp4', true], ['CLIP.MP4', '', true], ['clip', 'video/mp4', true],
    ['clip.mp4', 'application/octet-stream', true], ['clip.mov', 'video/quicktime', false],
    ['clip.mp4', 'video/webm', false], ['notes.txt', '', false],
  ];
  for (const [name, type, mp4] of cases) assert.equal(isMp4File(name, type), mp4, `${name} ${type}`);
});
