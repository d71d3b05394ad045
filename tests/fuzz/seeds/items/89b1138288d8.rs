#[debug_handler]
async fn h(State(s): State<AppState>, Path(id): Path<u32>, Json(b): Json<B>) -> Result<String, StatusCode> { x }
