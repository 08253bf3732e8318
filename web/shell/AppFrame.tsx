// The bare frame the layouts stand in until their chrome and views arrive.

export function AppFrame() {
  return (
    <div
      style={{
        height: '100%',
        display: 'flex',
        alignItems: 'center',
        justifyContent: 'center',
        background: 'var(--bg)',
        color: 'var(--text)',
        overflow: 'hidden',
      }}
    >
      <h1 style={{ margin: 0, fontSize: 22, fontWeight: 700 }}>Tovren</h1>
    </div>
  );
}
